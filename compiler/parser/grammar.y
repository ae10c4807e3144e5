/* The grammar of the configuration language.
 *
 * The parser builds no tree: every rule's action calls the symbol table or an
 * encoder of the code generator, and the image is written in reduction order.
 * The rules are grouped by what they read: the program and its functions,
 * statements, conditions, ray-function parameters, declarations. Their order
 * decides nothing: the one conflict (the dangling ELSE) is a shift.
 * Actions in the middle of a rule are named empty rules (the *_mark
 * nonterminals), never bison mid-rule actions, so that each runs as its own
 * reduction as soon as the text before it is complete.
 */

/* The generated header is the one list of token codes: the lexer and the
 * keyword table include it, so it needs no more than the token value. */
%code requires {
#include "compiler/parser/token_value.h"
/* TokenValue is trivially copyable: without this bison would refuse to grow
 * the stacks of a C++ parser past their first 200 entries. */
#define YYSTYPE_IS_TRIVIAL 1
}

%code {
#include "compiler/parser/parser_support.h"

/* The stacks start with room for 200 entries and double up to 10 000; a
 * stack that would need more is reported through yyerror. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

using namespace t16;
using namespace t16::parser_support;
}

%define api.pure full
%define api.value.type {t16::TokenValue}
%define api.token.prefix {TOK_}
%define parse.error simple
%parse-param {t16::CompilerState& state}
%lex-param {t16::CompilerState& state}

/* The dangling ELSE: shifting binds it to the nearest IF. */
%expect 1

%token NAME 258
%token STRING 259
%token END_OF_FILE 260
%token BAD_CHAR 261
%token FUNCTION 262
%token BEFORE 263
%token AFTER 264
%token IF 265
%token ELSE 266
%token OR 267
%token AND 268
%token COMPARE 269
%token KW_SET_TMR 270 "SetTmr"
%token KW_VERSION 271 "VERSION"
%token KW_PREVIOUS 272 "Previous"
%token KW_MESSAGE 273 "Message"
%token UNUSED_274 274
%token KW_SOUND 275 "Sound"
%token KW_SELECTED 276 "Selected"
%token KW_CURRENT_RAY 277 "CURRENT_RAY"
%token KW_NOT_RAY 278 "NOT_RAY"
%token KW_ALL_TERMINALS 279 "ALL_TERMINALS"
%token KW_EVENT 280 "Event"
%token KW_SHL 281 "SHL"
%token KW_OUT 282 "OUT"
%token KW_KEY 283 "KEY"
%token KW_FLAG 284 "FLAG"
%token KW_TIMER 285 "TIMER"
%token KW_SFLAG 286 "SFLAG"
%token KW_TIME 287 "TIME"
%token KW_MESSAGE_TYPE 288 "MESSAGE"
%token KW_EVENT_TYPE 289 "EVENT"
%token Q_SHL_KM2_CURRENT 290 "ShlKM2CurrentState"
%token Q_SHL_KM6_CURRENT 291 "ShlKM6CurrentState"
%token Q_VK_KEY_CURRENT 292 "VkkeyCurrentState"
%token Q_CODE_CURRENT 293 "CodeCurrentState"
%token Q_ZR_CURRENT 294 "ZrCurrentState"
%token Q_OUT_KM2_CURRENT 295 "OutKM2CurrentState"
%token Q_OUT_KM6_CURRENT 296 "OutKM6CurrentState"
%token Q_CEPP_CURRENT 297 "CeppCurrentState"
%token Q_VK_LED_CURRENT 298 "VkLedCurrentState"
%token Q_TERM_CURRENT 299 "TermCurrentState"
%token Q_VK_SOUND 300 "VkSoundState"
%token Q_SHL_KM2_PREV 301 "ShlKM2PrevState"
%token Q_SHL_KM6_PREV 302 "ShlKM6PrevState"
%token Q_VK_KEY_PREV 303 "VkKeyPrevState"
%token Q_CODE_PREV 304 "CodePrevState"
%token Q_ZR_PREV 305 "ZrPrevState"
%token Q_OUT_KM2_PREV 306 "OutKM2PrevState"
%token Q_OUT_KM6_PREV 307 "OutKM6PrevState"
%token Q_CEPP_PREV 308 "CeppPrevState"
%token Q_VK_LED_PREV 309 "VkLedPrevState"
%token Q_TERM_PREV 310 "TermPrevState"
%token Q_ZR_SELECTED 311 "ZrSelectedState"
%token Q_OUT_KM2_SELECTED 312 "OutKM2SelectedState"
%token Q_OUT_KM6_SELECTED 313 "OutKM6SelectedState"
%token Q_CEPP_SELECTED 314 "CeppSelectedState"
%token Q_VK_LED_SELECTED 315 "VkLedSelectedState"
%token Q_KEY_TYPE 316 "KeyType"
%token Q_OUT_TYPE 317 "OutType"
%token A_SET_PARAM_VK_SOUND 318 "SetParamVkSound"
%token A_SET_DIRECT_ZR 319 "SetDirectZrState"
%token A_SET_DIRECT_OUT_KM2 320 "SetDirectOutKM2State"
%token A_SET_DIRECT_OUT_KM6 321 "SetDirectOutKM6State"
%token A_SET_DIRECT_CEPP 322 "SetDirectCeppState"
%token A_SET_DIRECT_VK_LED 323 "SetDirectVkLedState"
%token A_SET_DIRECT_VK_SOUND 324 "SetDirectVkSoundState"
%token A_SET_TERM_LED 325 "SetTermLedState"
%token A_SET_TIMER_PARAM 326 "SetTimerParam"
%token UNUSED_327 327
%token A_SAVE_EVENT_SHL_PARAM 328 "SaveEventShlChangeParam"
%token A_SAVE_EVENT_KEY_PARAM 329 "SaveEventKeyChangeParam"
%token A_SAVE_EVENT_SHL_KM2 330 "SaveEventShlKm2ChangeDirect"
%token A_SAVE_EVENT_SHL_KM6 331 "SaveEventShlKm6ChangeDirect"
%token A_SET_CURRENT_RAY_FLAG 332 "SetCurrentRayFlagState"
%token A_SET_DIRECT_RAY_FLAG 333 "SetDirectRayFlagState"
%token A_SET_PCN 334 "SetPcnState"
%token Q_GET_CURRENT_RAY_FLAG 335 "GetCurrentRayFlagState"
%token Q_GET_DIRECT_RAY_FLAG 336 "GetDirectRayFlagState"
%token NUMBER 337
%token VARIABLE 338
%token PARAMETER 339
%token CONSTANT 340

%start program

%%

/* ---- Program structure, functions, statements ---- */

program
  : version name_line declarations functions END_OF_FILE
      { state.lexer.stopFlag = true; codegen::FinishProgram(state, Text($2)); }
  | error END_OF_FILE
      { yyerrok; state.lexer.stopFlag = true; }
  ;

functions
  : function
  | functions function
  ;

function
  : user_function_name '(' ray_parameters ')' '{' name_line ray_function_body '}'
      { PutCmd_EndOfCommandSet(state); codegen::CloseRayFunction(state, Text($6)); }
  | before_function_name '(' ')' '{' optional_statements '}'
      { PutCmd_EndOfCommandSet(state); codegen::CloseBeforeFunction(state); }
  | after_function_name '(' ')' '{' optional_statements '}'
      { PutCmd_EndOfCommandSet(state); codegen::CloseAfterFunction(state); }
  ;

/* A ray function declares first and then runs its statements; either may be missing. */
ray_function_body
  : optional_statements
  | declarations optional_statements
  ;

optional_statements
  : %empty
  | statements
  ;

user_function_name
  : FUNCTION STRING
      { $$ = $2; FunctionControl(state, Text($2), kRayFunction); state.parser.blocNameIsRayType = true; }
  ;

before_function_name
  : FUNCTION BEFORE
      { $$ = $2; FunctionControl(state, Text($2), kBeforeFunction); }
  ;

after_function_name
  : FUNCTION AFTER
      { $$ = $2; FunctionControl(state, Text($2), kAfterFunction); }
  ;

/* Action statements: the keyword's text as written is the first argument. */
statement
  : VARIABLE '=' CONSTANT ';'                 { codegen::ControlPrivate(state, Element($1), Constant($3)); }
  | PARAMETER '=' CONSTANT ';'                { codegen::ControlPrivate(state, Element($1), Constant($3)); }
  | "SetTmr" '(' VARIABLE ',' NUMBER ')' ';'  { codegen::TimerSettingControl(state, Text($1), Element($3), Number($5)); }
  | "Message" '(' VARIABLE ',' NUMBER ',' NUMBER ')' ';'
      { codegen::ShowMessageControl(state, Text($1), Element($3), Number($5), Number($7)); }
  | "Message" '(' VARIABLE ',' "CURRENT_RAY" ',' NUMBER ')' ';'
      { codegen::ShowMessageControl(state, Text($1), Element($3), kCurrentRay, Number($7)); }
  | "Message" '(' VARIABLE ',' NUMBER ',' PARAMETER ')' ';'
      { codegen::ShowMessageControl(state, Text($1), Element($3), Number($5), codegen::TerminalFromParameter(state, Text($1), Element($7))); }
  | "Message" '(' VARIABLE ',' "CURRENT_RAY" ',' PARAMETER ')' ';'
      { codegen::ShowMessageControl(state, Text($1), Element($3), kCurrentRay, codegen::TerminalFromParameter(state, Text($1), Element($7))); }
  | "Message" '(' VARIABLE ',' NUMBER ',' "ALL_TERMINALS" ')' ';'
      { codegen::ShowMessageControl(state, Text($1), Element($3), Number($5), kAllTerminals); }
  | "Message" '(' VARIABLE ',' "CURRENT_RAY" ',' "ALL_TERMINALS" ')' ';'
      { codegen::ShowMessageControl(state, Text($1), Element($3), kCurrentRay, kAllTerminals); }
  | "Event" '(' VARIABLE ',' NUMBER ')' ';'         { codegen::ShowEventControl(state, Text($1), Element($3), Number($5)); }
  | "Event" '(' VARIABLE ',' "CURRENT_RAY" ')' ';'  { codegen::ShowEventControl(state, Text($1), Element($3), kCurrentRay); }
  | "Event" '(' VARIABLE ',' "NOT_RAY" ')' ';'      { codegen::ShowEventControl(state, Text($1), Element($3), kNotRay); }
  | "SetParamVkSound" '(' PARAMETER ',' CONSTANT ')' ';'
      { codegen::SetParamVkSoundState(state, Text($1), Element($3), Constant($5)); }
  | "SetDirectZrState" '(' NUMBER ',' CONSTANT ')' ';'
      { codegen::SetDirectZrState(state, Text($1), Number($3), Constant($5)); }
  | "SetDirectOutKM2State" '(' NUMBER ',' CONSTANT ')' ';'
      { codegen::SetDirectOutKm2State(state, Text($1), Number($3), Constant($5)); }
  | "SetDirectOutKM6State" '(' NUMBER '.' NUMBER ',' CONSTANT ')' ';'
      { codegen::SetDirectOutKm6State(state, Text($1), Number($3), Number($5), Constant($7)); }
  | "SetDirectCeppState" '(' NUMBER '.' NUMBER ',' CONSTANT ',' NUMBER ',' NUMBER ')' ';'
      { codegen::SetDirectCeppState(state, Text($1), Number($3), Number($5), Constant($7), Number($9), Number($11)); }
  | "SetDirectVkLedState" '(' NUMBER '.' NUMBER ',' CONSTANT ')' ';'
      { codegen::SetDirectVkLedState(state, Text($1), Number($3), Number($5), Constant($7)); }
  | "SetDirectVkSoundState" '(' NUMBER ',' CONSTANT ')' ';'
      { codegen::SetDirectVkSoundState(state, Text($1), Number($3), Constant($5)); }
  | "SetTermLedState" '(' NUMBER ',' CONSTANT ',' CONSTANT ')' ';'
      { codegen::SetTermLedState(state, Text($1), Number($3), Constant($5), Constant($7)); }
  | "SetTermLedState" '(' "ALL_TERMINALS" ',' CONSTANT ',' CONSTANT ')' ';'
      { codegen::SetTermLedState(state, Text($1), kAllTerminals, Constant($5), Constant($7)); }
  | "SetTimerParam" '(' VARIABLE ',' PARAMETER ')' ';'
      { codegen::SetTimerParam(state, Text($1), Element($3), Element($5)); }
  | "SaveEventShlChangeParam" '(' PARAMETER ')' ';'
      { codegen::SaveEventShlChangeParam(state, Text($1), Element($3)); }
  | "SaveEventKeyChangeParam" '(' PARAMETER ')' ';'
      { codegen::SaveEventKeyChangeParam(state, Text($1), Element($3)); }
  | "SaveEventShlKm2ChangeDirect" '(' NUMBER '.' NUMBER ')' ';'
      { codegen::SaveEventShlKm2ChangeDirect(state, Text($1), Number($3), Number($5)); }
  | "SaveEventShlKm6ChangeDirect" '(' NUMBER '.' NUMBER ')' ';'
      { codegen::SaveEventShlKm6ChangeDirect(state, Text($1), Number($3), Number($5)); }
  | "SetCurrentRayFlagState" '(' CONSTANT ',' CONSTANT ')' ';'
      { codegen::SetCurrentRayFlagState(state, Text($1), Constant($3), Constant($5)); }
  | "SetDirectRayFlagState" '(' NUMBER ',' CONSTANT ',' CONSTANT ')' ';'
      { codegen::SetDirectRayFlagState(state, Text($1), Number($3), Constant($5), Constant($7)); }
  | "SetPcnState" '(' CONSTANT ',' CONSTANT ')' ';'
      { codegen::SetPcnFlagState(state, Text($1), Constant($3), Constant($5)); }
  | if_command
  ;

if_command
  : if_section branch                          { PutJumpedCommandsCount(state); }
  ;

else_mark
  : %empty                                          { PutCmd_SkipCommands(state); }
  ;

if_command
  : if_section branch ELSE else_mark branch  { PutJumpedCommandsCount(state); }
  ;

if_section
  : IF '(' condition ')'                               { PutCmd_SkipIfFalse(state); }
  ;

branch
  : '{' '}'
  | '{' statements '}'
  | statement
  ;

/* Conditions: OR and AND group to the left with the same precedence. */
condition
  : condition OR comparison                                { PutCmd_OrOperation(state); }
  | condition AND comparison                               { PutCmd_AndOperation(state); }
  | comparison
  ;

comparison
  : '(' condition ')'
  | '!' '(' condition ')'                              { PutCmd_NotOperation(state); }
  | VARIABLE COMPARE CONSTANT                       { codegen::CompareControl(state, {}, Element($1), Text($2), Constant($3), codegen::kCompareValue); }
  | CONSTANT COMPARE VARIABLE                       { codegen::CompareControl(state, {}, Element($3), Text($2), Constant($1), codegen::kCompareValue); }
  | PARAMETER COMPARE CONSTANT                      { codegen::CompareControl(state, {}, Element($1), Text($2), Constant($3), codegen::kCompareValue); }
  | CONSTANT COMPARE PARAMETER                      { codegen::CompareControl(state, {}, Element($3), Text($2), Constant($1), codegen::kCompareValue); }
  | "Previous" '(' PARAMETER ')' COMPARE CONSTANT   { codegen::CompareControl(state, Text($1), Element($3), Text($5), Constant($6), codegen::kComparePrevious); }
  | CONSTANT COMPARE "Previous" '(' PARAMETER ')'   { codegen::CompareControl(state, Text($3), Element($5), Text($2), Constant($1), codegen::kComparePrevious); }
  | "Sound" '(' PARAMETER ')' COMPARE CONSTANT      { codegen::CompareControl(state, Text($1), Element($3), Text($5), Constant($6), codegen::kCompareSound); }
  | CONSTANT COMPARE "Sound" '(' PARAMETER ')'      { codegen::CompareControl(state, Text($3), Element($5), Text($2), Constant($1), codegen::kCompareSound); }
  | "Selected" '(' PARAMETER ')' COMPARE CONSTANT   { codegen::CompareControl(state, Text($1), Element($3), Text($5), Constant($6), codegen::kCompareSelected); }
  | CONSTANT COMPARE "Selected" '(' PARAMETER ')'   { codegen::CompareControl(state, Text($3), Element($5), Text($2), Constant($1), codegen::kCompareSelected); }

  /* The device-state queries: the query form, then its mirror. */
  | "ShlKM2CurrentState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT  { codegen::ShlKm2CurrentStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "ShlKM2CurrentState" '(' NUMBER '.' NUMBER ')'  { codegen::ShlKm2CurrentStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "ShlKM6CurrentState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT  { codegen::ShlKm6CurrentStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "ShlKM6CurrentState" '(' NUMBER '.' NUMBER ')'  { codegen::ShlKm6CurrentStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "VkkeyCurrentState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT   { codegen::VkKeyCurrentStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "VkkeyCurrentState" '(' NUMBER '.' NUMBER ')'   { codegen::VkKeyCurrentStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "CodeCurrentState" '(' NUMBER ')' COMPARE CONSTANT               { codegen::CodeCurrentStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "CodeCurrentState" '(' NUMBER ')'               { codegen::CodeCurrentStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "ZrCurrentState" '(' NUMBER ')' COMPARE CONSTANT                 { codegen::ZrCurrentStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "ZrCurrentState" '(' NUMBER ')'                 { codegen::ZrCurrentStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "OutKM2CurrentState" '(' NUMBER ')' COMPARE CONSTANT             { codegen::OutKm2CurrentStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "OutKM2CurrentState" '(' NUMBER ')'             { codegen::OutKm2CurrentStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "OutKM6CurrentState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT  { codegen::OutKm6CurrentStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "OutKM6CurrentState" '(' NUMBER '.' NUMBER ')'  { codegen::OutKm6CurrentStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "CeppCurrentState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT    { codegen::CeppCurrentStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "CeppCurrentState" '(' NUMBER '.' NUMBER ')'    { codegen::CeppCurrentStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "VkLedCurrentState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT   { codegen::VkLedCurrentStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "VkLedCurrentState" '(' NUMBER '.' NUMBER ')'   { codegen::VkLedCurrentStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "TermCurrentState" '(' NUMBER ')' COMPARE CONSTANT               { codegen::TermCurrentStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "TermCurrentState" '(' NUMBER ')'               { codegen::TermCurrentStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "VkSoundState" '(' NUMBER ')' COMPARE CONSTANT                   { codegen::VkSoundStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "VkSoundState" '(' NUMBER ')'                   { codegen::VkSoundStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "ShlKM2PrevState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT     { codegen::ShlKm2PrevStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "ShlKM2PrevState" '(' NUMBER '.' NUMBER ')'     { codegen::ShlKm2PrevStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "ShlKM6PrevState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT     { codegen::ShlKm6PrevStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "ShlKM6PrevState" '(' NUMBER '.' NUMBER ')'     { codegen::ShlKm6PrevStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "VkKeyPrevState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT      { codegen::VkKeyPrevStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "VkKeyPrevState" '(' NUMBER '.' NUMBER ')'      { codegen::VkKeyPrevStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "CodePrevState" '(' NUMBER ')' COMPARE CONSTANT                  { codegen::CodePrevStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "CodePrevState" '(' NUMBER ')'                  { codegen::CodePrevStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "ZrPrevState" '(' NUMBER ')' COMPARE CONSTANT                    { codegen::ZrPrevStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "ZrPrevState" '(' NUMBER ')'                    { codegen::ZrPrevStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "OutKM2PrevState" '(' NUMBER ')' COMPARE CONSTANT                { codegen::OutKm2PrevStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "OutKM2PrevState" '(' NUMBER ')'                { codegen::OutKm2PrevStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "OutKM6PrevState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT     { codegen::OutKm6PrevStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "OutKM6PrevState" '(' NUMBER '.' NUMBER ')'     { codegen::OutKm6PrevStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "CeppPrevState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT       { codegen::CeppPrevStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "CeppPrevState" '(' NUMBER '.' NUMBER ')'       { codegen::CeppPrevStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "VkLedPrevState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT      { codegen::VkLedPrevStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "VkLedPrevState" '(' NUMBER '.' NUMBER ')'      { codegen::VkLedPrevStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "TermPrevState" '(' NUMBER ')' COMPARE CONSTANT                  { codegen::TermPrevStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "TermPrevState" '(' NUMBER ')'                  { codegen::TermPrevStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "ZrSelectedState" '(' NUMBER ')' COMPARE CONSTANT                { codegen::ZrSelectedStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "ZrSelectedState" '(' NUMBER ')'                { codegen::ZrSelectedStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "OutKM2SelectedState" '(' NUMBER ')' COMPARE CONSTANT            { codegen::OutKm2SelectedStateCompare(state, Text($1), Number($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "OutKM2SelectedState" '(' NUMBER ')'            { codegen::OutKm2SelectedStateCompare(state, Text($3), Number($5), Text($2), Constant($1)); }
  | "OutKM6SelectedState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT { codegen::OutKm6SelectedStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "OutKM6SelectedState" '(' NUMBER '.' NUMBER ')' { codegen::OutKm6SelectedStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "CeppSelectedState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT   { codegen::CeppSelectedStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "CeppSelectedState" '(' NUMBER '.' NUMBER ')'   { codegen::CeppSelectedStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }
  | "VkLedSelectedState" '(' NUMBER '.' NUMBER ')' COMPARE CONSTANT  { codegen::VkLedSelectedStateCompare(state, Text($1), Number($3), Number($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "VkLedSelectedState" '(' NUMBER '.' NUMBER ')'  { codegen::VkLedSelectedStateCompare(state, Text($3), Number($5), Number($7), Text($2), Constant($1)); }

  /* Queries on a parameter or a ray. */
  | "KeyType" '(' PARAMETER ')' COMPARE CONSTANT                     { codegen::KeyTypeCompare(state, Text($1), Element($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "KeyType" '(' PARAMETER ')'                     { codegen::KeyTypeCompare(state, Text($3), Element($5), Text($2), Constant($1)); }
  | "OutType" '(' PARAMETER ')' COMPARE CONSTANT                     { codegen::OutTypeCompare(state, Text($1), Element($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "OutType" '(' PARAMETER ')'                     { codegen::OutTypeCompare(state, Text($3), Element($5), Text($2), Constant($1)); }
  | "GetCurrentRayFlagState" '(' CONSTANT ')' COMPARE CONSTANT       { codegen::GetCurrentRayFlagStateCompare(state, Text($1), Constant($3), Text($5), Constant($6)); }
  | CONSTANT COMPARE "GetCurrentRayFlagState" '(' CONSTANT ')'       { codegen::GetCurrentRayFlagStateCompare(state, Text($3), Constant($5), Text($2), Constant($1)); }
  | "GetDirectRayFlagState" '(' NUMBER ',' CONSTANT ')' COMPARE CONSTANT  { codegen::GetDirectRayFlagState(state, Text($1), Number($3), Constant($5), Text($7), Constant($8)); }
  | CONSTANT COMPARE "GetDirectRayFlagState" '(' NUMBER ',' CONSTANT ')'  { codegen::GetDirectRayFlagState(state, Text($3), Number($5), Constant($7), Text($2), Constant($1)); }
  ;

statements
  : statements statement
  | statement
  ;

/* ---- Ray-function parameters ---- */

ray_parameters
  : ray_parameters ',' ray_parameter
  | ray_parameter
  ;

/* The marks see the stack below them: $-1 is the text just read. */
param_title_mark : %empty { codegen::CheckTextLength(state, codegen::TextField::kParameterTitle, Text($-1)); } ;
param_description_mark : %empty { codegen::CheckTextLength(state, codegen::TextField::kParameterDescription, Text($-1)); } ;

/* The parameter's type rides in the keyword's value. */
parameter_type
  : "SHL"                                           { $$.number = kLoop; }
  | "OUT"                                           { $$.number = kOutput; }
  | "KEY"                                           { $$.number = kKey; }
  | "FLAG"                                          { $$.number = kFlag; }
  | "TIME"                                          { $$.number = kTime; }
  ;

ray_parameter
  : '{' parameter_type ',' STRING ',' '"' STRING '"' param_title_mark ',' '"' STRING '"' param_description_mark '}'
      { DeclareParameter(state, $2.number, Text($4), Text($7), Text($12)); }
  ;

/* ---- Program head and declarations ---- */

name_line
  : NAME '=' '"' STRING '"' ';'
      { $$ = $4; CheckBlocNameLength(state, Text($4)); }
  ;

version
  : "VERSION" '=' NUMBER '.' NUMBER ';'
      { codegen::SetConfigVersion(state, Number($3), Number($5)); state.parser.blocNameIsRayType = false; }
  ;

declarations
  : declarations variable_type variable_names ';'                 { SetDeclarationType(state, 0); }
  | variable_type variable_names ';'                        { SetDeclarationType(state, 0); }
  | declarations message_type messages ';'            { SetDeclarationType(state, 0); }
  | message_type messages ';'                   { SetDeclarationType(state, 0); }
  | declarations event_type events ';'             { SetDeclarationType(state, 0); }
  | event_type events ';'                    { SetDeclarationType(state, 0); }
  ;

variable_type
  : "FLAG"                                          { SetDeclarationType(state, kFlag); }
  | "TIMER"                                         { SetDeclarationType(state, kTimer); }
  | "SFLAG"                                         { SetDeclarationType(state, kSavedFlag); }
  ;

variable_names
  : variable_names ',' STRING                               { DeclareVariable(state, Text($3)); }
  | STRING                                          { DeclareVariable(state, Text($1)); }
  | BAD_CHAR
  ;

message_type
  : "MESSAGE"                                       { SetDeclarationType(state, kMessage); }
  ;

event_type
  : "EVENT"                                         { SetDeclarationType(state, kEvent); }
  ;

messages
  : messages ',' message
  | message
  ;

/* The marks see the stack below them: $-1 is the text just read, and the
 * message's name stands 4 (first text) or 9 (second text) entries deeper. */
mess_text1_mark : %empty { codegen::CheckTextLength(state, codegen::TextField::kMessageText1, Text($-1), Text($-4)); } ;
mess_text2_mark : %empty { codegen::CheckTextLength(state, codegen::TextField::kMessageText2, Text($-1), Text($-9)); } ;

message
  : STRING '(' '"' STRING '"' mess_text1_mark ',' '"' STRING '"' mess_text2_mark ',' NUMBER ',' CONSTANT ',' CONSTANT ')'
      { codegen::DeclareSystemMessage(state, Text($1), Text($4), Text($9), Number($13), Constant($15), Constant($17)); }
  ;

events
  : events ',' event
  | event
  ;

event_text1_mark : %empty { codegen::CheckTextLength(state, codegen::TextField::kEventText1, Text($-1), Text($-4)); } ;
event_text2_mark : %empty { codegen::CheckTextLength(state, codegen::TextField::kEventText2, Text($-1), Text($-9)); } ;

event
  : STRING '(' '"' STRING '"' event_text1_mark ',' '"' STRING '"' event_text2_mark ')'
      { codegen::DeclareEvent(state, Text($1), Text($4), Text($9)); }
  ;

%%
