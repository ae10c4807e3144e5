/*
 * Builds the main window and carries out its commands, joining the editor and message pane to
 * files, compiler, simulator and device. One table in CreateActions becomes the actions, from
 * which menus and toolbar are then filled. Opening, starting anew and closing pass through
 * MaybeSave, so unsaved text can stop them. Commands that need compiled code save first, then go
 * through CompileDocument, which leaves messages, image and folders in the shared compiler_ for
 * the caller to read. Live checks, navigation and renaming instead analyse the editor's unsaved
 * text.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <vector>


#include "dialogs/dialogs.h"
#include "app/editor_view.h"
#include "platform/file_hold.h"
#include "app/find_dialog.h"
#include "app/help_window.h"
#include "app/icons.h"
#include "app/live_check.h"
#include "app/message_pane.h"
#include "app/options_dialog.h"
#include "app/outline_dock.h"
#include "app/rename_files.h"
#include "app/rename_preview.h"
#include "image/cp1251.h"
#include "knowledge/translate.h"
#include "simulator/ui/simulator_session.h"
#include "simulator/ui/simulator_window.h"
#include "simulator/sim_loader.h"
#include "platform/safe_write.h"
#include "link/ui/port_dialog.h"
#include "link/ui/transfer_dialog.h"
#include "link/transfer_report.h"

namespace t16 {

namespace {

const QString kIdleText = QStringLiteral("Для получения справки нажмите F1");
const QString kContextHelpText = QStringLiteral("Выберите команду или объект");
const QString kAllFilesFilter = QStringLiteral("Все файлы (*)");

// What the Compile command says for each status code; a code not listed (3,
// errors) shows no box: the pane lists the diagnostics.
struct CompileBox {
  int code;
  const char* text;
  const char* caption;
};
constexpr CompileBox kCompileBoxes[] = {
    {kCompiledOk, "Ошибок нет", "Сообщение"},
    {kSourceNotOpened, "Не открылся основной файл", "Ошибка !!!"},
};

const CompileBox* FindCompileBox(int code) {
  for (const CompileBox& box : kCompileBoxes) {
    if (box.code == code) return &box;
  }
  return nullptr;
}

// Qt's file dialogs split a filter string at ";;", so this offers the document filter first and
// all files as the second choice.
QString DocumentFilter() { return QString::fromUtf8(kDocumentFilter) + QStringLiteral(";;") + kAllFilesFilter; }

// The program, its version, and the Qt it is built on with that library's
// licence; the Windows program carries Qt inside and its licence texts beside.
QString AboutText() {
  QString text = QStringLiteral("Конфигуратор прибора ТОРНАЛ-16\nВерсия %1\n\n"
                                "Программа построена на библиотеке Qt %2,\n"
                                "которая распространяется по лицензии GNU LGPL версии 3.")
                     .arg(QCoreApplication::applicationVersion(), QString::fromLatin1(qVersion()));
#ifdef Q_OS_WIN
  text += QStringLiteral("\nТексты лицензий Qt и сведения о ее исходных текстах —\nв папке Qt рядом с программой.");
#endif
  return text + QStringLiteral("\nПодробнее о Qt: «Помощь» → «О Qt».");
}

// Lives on the stack in AboutCommand for one exec. The labels, buttons and layouts belong to the
// dialog and go with it.
class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("О программе"));
    auto* icon = new QLabel(this);
    icon->setPixmap(CommandIcon(IconId::Application).pixmap(48, 48));
    auto* text = new QLabel(AboutText(), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Created without a parent, as a widget takes one top layout; addLayout below hands this row
    // over to it.
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
  }
};

}  // namespace

// Has to run before the first QSettings built without arguments, which finds its store by the
// organization and application names set here. It also needs the QApplication to exist, because it
// makes an icon; main calls it straight after constructing that.
void SetApplicationIdentity() {
  QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganization));
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
  QApplication::setWindowIcon(CommandIcon(IconId::Application));
}

// Gives the lower-case Cyrillic letter that shares a key with a Latin character, or a null QChar
// when there is none. Qt's key codes for these keys equal the upper-case ASCII codes: Key_A is
// 0x41, 'A' stands at index 12 of latin, and cyrillic[12] is 'ф'.
QChar CyrillicOnLatinKey(int key) {
  // The Russian layout over the US one, key by key.
  static const QString latin = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`");
  // An index found in latin is used here unchecked, so both strings must keep the same length and
  // order.
  static const QString cyrillic = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбюё");
  // Function and control keys have Qt codes far above ASCII that do not fit a QChar, so they are
  // turned away before the conversion below.
  if (key <= 0 || key > 0x7f) return QChar();
  const qsizetype at = latin.indexOf(QChar(key));
  return at < 0 ? QChar() : cyrillic[at];
}

// The hold is a temporary that is gone when the return statement ends, so the answer describes
// this moment only. A file that passes may still fail to open later, and ReadDocument has to
// report that.
bool CanOpenExclusively(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  // Opened for reading and writing, and no other program holds it in use.
  return ExclusiveFileHold(PlatformPath(path)).held();
}

// Where a command stands in the menus: its menu, and what comes before it
// there (a separator; the recent files, between separators, above Exit).
enum class MenuId { kNone, kFile, kEdit, kView, kService, kHelp };
enum class Before { kNothing, kSeparator, kRecentFiles };
// Indexed by MenuId, so both lists must keep the same order. The empty first entry stands for
// kNone, for which CreateMenus makes no menu.
constexpr const char* kMenuTitles[] = {"", "&Файл", "&Правка", "&Вид", "&Сервис", "&Помощь"};

// One line of the table in CreateActions. The rows are filled in by position, so the order of the
// members is the order of the table's columns, and a row that ends early takes the defaults given
// here. The rows last only as long as CreateActions runs; what the actions need later is copied
// out of them.
struct MainWindow::ActionRow {
  Command command;
  const char* name;
  const char* text;    // menu text; after a tab, the key
  const char* prompt;  // status-bar prompt; after a line break, the tooltip
  // Shortcuts that follow the one named in text. Where text names none, as for Help, the first one
  // here becomes the action's primary key.
  QList<QKeySequence> moreKeys;
  std::optional<IconId> icon;
  std::function<void()> handler;
  MenuId menu = MenuId::kNone;
  Before before = Before::kNothing;
  // The toolbar's order: tens are the groups, separated; 0 is not there.
  int toolbar = 0;
  bool checkable = false;
  bool available = true;  // false: enabled later (Simulate, once there is a simulator)
};

// The order of the steps matters: the settings and recent files are loaded before the fonts and
// menu items that show them, and the editor and pane exist before the actions and connections that
// refer to them. StartNewDocument comes near the end because it needs the document, the title and
// the live check in place.
MainWindow::MainWindow(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), compiler_(std::make_unique<CompilerState>()) {
  setObjectName(QStringLiteral("mainWindow"));
  {
    QSettings stored;
    settings_ = ReadSettings(stored);
  }
  recentFiles_.Load();

  editor_ = new EditorView(this);
  pane_ = new MessagePane(this);
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("splitter"));
  splitter_->addWidget(editor_);
  splitter_->addWidget(pane_);
  splitter_->setChildrenCollapsible(false);
  // As the rows of a static splitter: the editor keeps its height when the
  // window is resized, the pane below takes the rest.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  pane_->hide();
  setCentralWidget(splitter_);

  // The port and transfer dialogs receive linkSeams_, and through it the same Dialogs object this
  // window asks its own questions with.
  linkSeams_.dialogs = &dialogs_;

  // Actions come before the status bar, since CreateStatusBar looks up the StatusBar action and
  // wires it to the bar.
  CreateActions();
  CreateStatusBar();
  setAcceptDrops(true);

  connect(pane_, &MessagePane::closeRequested, this, &MainWindow::HideMessagePane);
  connect(pane_, &MessagePane::diagnosticActivated, this, &MainWindow::GoToDiagnostic);
  connect(pane_, &MessagePane::markEnds, editor_, &EditorView::RemoveMark);
  connect(editor_, &EditorView::fileDropped, this, &MainWindow::OpenDroppedFile);
  // Keeps the "[*]" mark in the title in step with the document while the user types or undoes,
  // without rebuilding the title.
  connect(editor_->document(), &QTextDocument::modificationChanged, this, &QWidget::setWindowModified);
  connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &MainWindow::UpdateCaretPosition);

  editor_->ApplyEditorFont(settings_.editorFont);
  pane_->ApplyMessageFont(settings_.messageFont);
  // From here on a text change reaches TextEdited, which uses liveCheck_; StartNewDocument below
  // already replaces the text.
  CreateLiveCheck();
  StartNewDocument();
  editor_->setFocus();
  resize(900, 680);
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
MainWindow::~MainWindow() = default;

// Splits the row's packed strings. "Созд&ать\tCtrl+N" gives the caption "Созд&ать" and the
// shortcut Ctrl+N; "Создать новую конфигурацию\nСоздать" gives the first part as status tip and
// What's This text and the second as tooltip. With no tab there is no key from the text, and with
// no line break Qt makes the tooltip from the caption.
QAction* MainWindow::MakeAction(const ActionRow& row) {
  const QString text = QString::fromUtf8(row.text);
  const QString prompt = QString::fromUtf8(row.prompt);
  auto* action = new QAction(text.section(u'\t', 0, 0), this);
  action->setObjectName(QString::fromLatin1(row.name));
  QList<QKeySequence> keys;
  if (text.contains(u'\t')) keys.append(QKeySequence(text.section(u'\t', 1)));
  keys.append(row.moreKeys);
  action->setShortcuts(keys);
  action->setStatusTip(prompt.section(u'\n', 0, 0));
  action->setWhatsThis(prompt.section(u'\n', 0, 0));
  if (prompt.contains(u'\n')) action->setToolTip(prompt.section(u'\n', 1));
  if (row.icon) action->setIcon(CommandIcon(*row.icon));
  // The ToolBar and StatusBar rows have no handler: CreateToolBar and CreateStatusBar connect the
  // toggled signal of those actions to the bars.
  if (row.handler) connect(action, &QAction::triggered, this, row.handler);
  action->setCheckable(row.checkable);
  action->setEnabled(row.available);
  // Adding the action to the window itself makes its shortcut work even if no visible menu or
  // toolbar carries it; ContextHelp, for one, is in no menu.
  addAction(action);
  return action;
}

// Indexed by the Command value, so it is of use only once CreateActions has filled actions_.
QAction* MainWindow::action(Command command) const { return actions_[static_cast<std::size_t>(command)]; }

// Every command: its text, prompt, keys, icon, handler, and its places in
// the menus and on the toolbar, in the menus' order.
void MainWindow::CreateActions() {
  using K = QKeySequence;
  using C = Command;
  using M = MenuId;
  constexpr Before kSep = Before::kSeparator;
  EditorView* e = editor_;
  // The last values of a row are menu, before, toolbar, checkable and available. Undo, Cut and
  // Copy end in "false, false" and so start disabled; the connections further down enable them
  // when there is something to undo or a selection. Simulate waits for AttachSimulator.
  const ActionRow rows[] = {
      {C::New, "actionNew", "Созд&ать\tCtrl+N", "Создать новую конфигурацию\nСоздать", {}, IconId::New, [this] { NewDocumentCommand(); }, M::kFile, {}, 11},
      {C::Open, "actionOpen", "&Открыть...\tCtrl+O", "Открыть существующую конфигурацию\nОткрыть", {}, IconId::Open, [this] { OpenDocumentCommand(); }, M::kFile, {}, 12},
      {C::Save, "actionSave", "&Сохранить\tCtrl+S", "Сохранить текущую конфигурацию\nСохранить", {}, IconId::Save, [this] { SaveDocument(); }, M::kFile, {}, 13},
      {C::SaveAs, "actionSaveAs", "Сохранить &как...", "Сохранить текущую конфигурацию под новым именем\nСохранить как", {}, {}, [this] { SaveDocumentAs(); }, M::kFile},
      {C::Compile, "actionCompile", "Компилировать", "Компиляция исходного текста\nКомпилировать", {}, IconId::Compile, [this] { CompileCommand(); }, M::kFile, kSep, 41},
      {C::WriteToDevice, "actionWriteToDevice", "Записать в прибор", "Запись конфигурации в прибор\nЗаписать в прибор", {}, IconId::WriteToDevice, [this] { WriteToDeviceCommand(); }, M::kFile, {}, 43},
      {C::ReadFromDevice, "actionReadFromDevice", "Прочитать из прибора...", "Чтение конфигурации из прибора в файл кода\nПрочитать из прибора", {}, {}, [this] { ReadFromDeviceCommand(); }, M::kFile},
      {C::CompareWithDevice, "actionCompareWithDevice", "Сравнить с прибором", "Сравнение конфигурации прибора с откомпилированной\nСравнить с прибором", {}, {}, [this] { CompareWithDeviceCommand(); }, M::kFile},
      {C::SaveCodeFile, "actionSaveCodeFile", "Сохранить файл кода как...", "Сохранить откомпилированный файл с кодом системной конфигурации", {}, {}, [this] { SaveCodeFileAsCommand(); }, M::kFile},
      {C::Print, "actionPrint", "&Печать...\tCtrl+P", "Печать текущей конфигурации\nПечать", {}, IconId::Print, [this] { PrintCommand(); }, M::kFile, kSep, 31},
      {C::PrintPreview, "actionPrintPreview", "Пред&варительный просмотр", "Просмотр страниц перед печатью\nПредварительный просмотр", {}, {}, [this] { PrintPreviewCommand(); }, M::kFile},
      {C::PageSetup, "actionPageSetup", "Пара&метры печати...", "Изменение параметров печати\nПараметры печати", {}, {}, [this] { PageSetupCommand(); }, M::kFile},
      {C::Exit, "actionExit", "В&ыход", "Выход из программы\nВыход", {}, {}, [this] { close(); }, M::kFile, Before::kRecentFiles},
      {C::Undo, "actionUndo", "&Отменить\tCtrl+Z", "Отменить последнее действие\nОтменить", {K(Qt::ALT | Qt::Key_Backspace)}, {}, [this] { UndoCommand(); }, M::kEdit, {}, 0, false, false},
      {C::Cut, "actionCut", "В&ырезать\tCtrl+X", "Вырезать выделенный фрагмент в буфер обмена\nВырезать", {K(Qt::SHIFT | Qt::Key_Delete)}, IconId::Cut, [e] { e->cut(); }, M::kEdit, kSep, 21, false, false},
      {C::Copy, "actionCopy", "&Копировать\tCtrl+C", "Копировать выделенный фрагмент в буфер обмена\nКопировать", {K(Qt::CTRL | Qt::Key_Insert)}, IconId::Copy, [e] { e->copy(); }, M::kEdit, {}, 22, false, false},
      {C::Paste, "actionPaste", "Вст&авить\tCtrl+V", "Вставить содержимое буфера обмена\nВставить", {K(Qt::SHIFT | Qt::Key_Insert)}, IconId::Paste, [e] { e->paste(); }, M::kEdit, {}, 23},
      {C::SelectAll, "actionSelectAll", "В&ыделить все\tCtrl+A", "Выделить весь текст\nВыделить все", {}, {}, [e] { e->selectAll(); }, M::kEdit},
      {C::Find, "actionFind", "&Найти...\tCtrl+F", "Найти заданный текст\nНайти", {}, {}, [this] { ShowFindDialog(false); }, M::kEdit, kSep},
      {C::FindNext, "actionFindNext", "Найти с&ледующий\tF3", "Повторить последний поиск\nНайти следующий", {}, {}, [this] { FindNextCommand(); }, M::kEdit},
      {C::Replace, "actionReplace", "&Заменить\tCtrl+H", "Заменить заданный текст другим\nЗаменить", {}, {}, [this] { ShowFindDialog(true); }, M::kEdit},
      {C::GoToDeclaration, "actionGoToDeclaration", "Перейти к объявлению\tF12", "Перейти к объявлению имени под курсором\nПерейти к объявлению", {}, {}, [this] { GoToDeclarationCommand(); }, M::kEdit, kSep},
      {C::Rename, "actionRename", "Переименовать...\tF2", "Переименовать имя под курсором во всех местах, где оно стоит\nПереименовать", {}, {}, [this] { RenameCommand(); }, M::kEdit},
      {C::FindUses, "actionFindUses", "Найти использования\tShift+F12", "Перечислить в окне сообщений все места, где стоит имя под курсором\nНайти использования", {}, {}, [this] { FindUsesCommand(); }, M::kEdit},
      {C::ToolBar, "actionToolBar", "&Панель инструментов", "Показать/скрыть панель инструментов\nПанель инструментов", {}, {}, {}, M::kView, {}, 0, true},
      {C::StatusBar, "actionStatusBar", "&Строка состояния", "Показать/скрыть строку состояния\nСтрока состояния", {}, {}, {}, M::kView, {}, 0, true},
      {C::Messages, "actionMessages", "&Окно сообщений", "Показать/скрыть окно сообщений", {}, {}, [this] { ToggleMessagePane(); }, M::kView, {}, 0, true},
      {C::Simulate, "actionSimulate", "&Симулятор\tF5", "Запуск симулятора\nСимулятор", {}, IconId::Simulate, [this] { SimulateCommand(); }, M::kService, {}, 42, false, false},
      {C::TranslateToRussian, "actionTranslateToRussian", "Перевести на русский словарь", "Написать ключевые слова и константы программы по-русски", {}, {}, [this] { TranslateDocument(knowledge::Language::kRussian); }, M::kService, kSep},
      {C::TranslateToEnglish, "actionTranslateToEnglish", "Перевести на английский словарь", "Написать ключевые слова и константы программы по-английски", {}, {}, [this] { TranslateDocument(knowledge::Language::kEnglish); }, M::kService},
      {C::Options, "actionOptions", "&Параметры ...", "Настройка параметров работы", {}, {}, [this] { OptionsCommand(); }, M::kService, kSep},
      {C::Help, "actionHelp", "&Вызов справки", "Список разделов справки\nСправка", {K(Qt::Key_F1)}, {}, [this] { HelpCommand(); }, M::kHelp},
      {C::About, "actionAbout", "&О программе...", "Сведения о программе, ее версии и авторских правах\nО программе", {}, IconId::About, [this] { AboutCommand(); }, M::kHelp, kSep, 51},
      {C::AboutQt, "actionAboutQt", "О &Qt...", "Сведения о библиотеке Qt, ее версии и лицензии\nО Qt", {}, {}, [this] { QMessageBox::aboutQt(this); }, M::kHelp},
      {C::ContextHelp, "actionContextHelp", "Справка по элементу", "Справка по элементу окна\nСправка", {K(Qt::SHIFT | Qt::Key_F1)}, IconId::ContextHelp, [this] { ContextHelpCommand(); }, M::kNone, {}, 52},
  };
  // The count alone would let a command listed twice hide one left out. The assertion in the loop
  // below catches the double entry in debug builds, so together they demand exactly one row per
  // command.
  static_assert(std::size(rows) == static_cast<std::size_t>(Command::kCount), "one row per command");
  for (const ActionRow& row : rows) {
    Q_ASSERT(!actions_[static_cast<std::size_t>(row.command)]);
    actions_[static_cast<std::size_t>(row.command)] = MakeAction(row);
  }
  CreateMenus(rows);
  // After CreateMenus, because it reads the mnemonics from the menus that are on the bar by then.
  CreateLatinMnemonics();
  CreateToolBar(rows);

  connect(editor_, &QPlainTextEdit::undoAvailable, action(Command::Undo), &QAction::setEnabled);
  // The editor gets the same handler as the menu item, so an undo that comes through it also
  // offers to restore the files of a rename.
  editor_->SetUndoHandler([this] { UndoCommand(); });
  // A step made after a rename's was undone replaces it: its files stay.
  connect(editor_->document(), &QTextDocument::undoCommandAdded, this, [this] {
    // The count already includes the new step. With an entry recorded at 5 steps, a step that
    // makes 6 leaves it alone, while one that makes 5 or fewer removes it. RenameCommand adds its
    // entry after its own edit is finished, so that edit does not drop it.
    const int steps = editor_->document()->availableUndoSteps();
    while (!renameSteps_.empty() && renameSteps_.back().undoSteps >= steps) renameSteps_.pop_back();
  });
  connect(editor_, &QPlainTextEdit::copyAvailable, action(Command::Cut), &QAction::setEnabled);
  connect(editor_, &QPlainTextEdit::copyAvailable, action(Command::Copy), &QAction::setEnabled);
}

// A menu is created when the first row that names it comes up, so the order of the rows decides
// the order of the menus on the bar as well as of the items within them.
void MainWindow::CreateMenus(std::span<const ActionRow> rows) {
  QMenu* menus[std::size(kMenuTitles)] = {};
  for (const ActionRow& row : rows) {
    if (row.menu == MenuId::kNone) continue;
    // A reference into the array, so that the menu created for one row is found again by the next.
    QMenu*& menu = menus[static_cast<std::size_t>(row.menu)];
    if (!menu) menu = menuBar()->addMenu(QString::fromUtf8(kMenuTitles[static_cast<std::size_t>(row.menu)]));
    // Exit, the kRecentFiles row, gets a separator here, then the recent files with a separator of
    // their own, and then itself.
    if (row.before != Before::kNothing) menu->addSeparator();
    if (row.before == Before::kRecentFiles) AddRecentFileItems(menu);
    menu->addAction(action(row.command));
  }
  // The constructor loaded recentFiles_ before the actions were made, so the items get their names
  // at once.
  UpdateRecentFileActions();
}

// Alt with a letter opens the menu whose mnemonic is on that key also in the
// Latin layout: Qt matches mnemonics by the character, so Alt+A would not
// find "&Файл" there. One shortcut per menu, in this window only.
void MainWindow::CreateLatinMnemonics() {
  // Gives the character after the first '&' in lower case, to match CyrillicOnLatinKey: "&Файл"
  // gives 'ф'. A title with no '&', or with one at its very end, gives a null QChar.
  const auto mnemonicOf = [](const QAction* menu) {
    const QString text = menu->text();
    const qsizetype amp = text.indexOf(u'&');
    return amp >= 0 && amp + 1 < text.size() ? text[amp + 1].toLower() : QChar();
  };
  // Walks the printable ASCII key codes. With the menus above, A gives 'ф' for "&Файл", G gives
  // 'п' for "&Правка", D gives 'в' for "&Вид" and C gives 'с' for "&Сервис", so these four keys
  // get an Alt shortcut.
  for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key) {
    const QChar letter = CyrillicOnLatinKey(key);
    const QList<QAction*> menus = menuBar()->actions();
    // The null test has to come first: a menu without a mnemonic also yields a null QChar, and a
    // key without a Cyrillic letter would otherwise match it.
    if (letter.isNull() || std::none_of(menus.begin(), menus.end(), [&](QAction* m) { return mnemonicOf(m) == letter; })) {
      continue;  // the key stays the editor's
    }
    auto* mnemonic = new QAction(this);
    mnemonic->setShortcut(QKeySequence(Qt::ALT | Qt::Key(key)));
    // Two menus may share a letter ("&Правка", "&Помощь"): the first one opens.
    connect(mnemonic, &QAction::triggered, this, [this, letter, mnemonicOf] {
      // The menus are searched when the key is pressed, not when the shortcut is made, so a menu
      // disabled at that time is passed over for the next with the same letter.
      for (QAction* menu : menuBar()->actions()) {
        if (mnemonicOf(menu) == letter && menu->isEnabled()) {
          menuBar()->setActiveAction(menu);
          return;
        }
      }
    });
    addAction(mnemonic);
  }
}

// The recent files, or "Последний файл" while there are none, and the
// separator under them.
void MainWindow::AddRecentFileItems(QMenu* menu) {
  recentPlaceholder_ = menu->addAction(QStringLiteral("Последний файл"));
  recentPlaceholder_->setEnabled(false);
  for (int i = 0; i < kRecentFileCount; ++i) {
    QAction* recent = menu->addAction(QString());
    recent->setObjectName(QStringLiteral("actionRecentFile%1").arg(i + 1));
    // An item stands for a position in the list, not for a path. UpdateRecentFileActions relabels
    // it as the list changes, and the captured index stays right.
    connect(recent, &QAction::triggered, this, [this, i] { OpenRecentFile(i); });
    recentActions_.append(recent);
  }
  menu->addSeparator();
}

// Collects the rows with a toolbar number, sorts them by it and puts a separator wherever the tens
// change. 13 and 21 fall into groups 1 and 2 and are parted; 41, 42 and 43 stay together, although
// Simulate comes from another menu than Compile and WriteToDevice.
void MainWindow::CreateToolBar(std::span<const ActionRow> rows) {
  QToolBar* bar = addToolBar(QStringLiteral("Панель инструментов"));
  bar->setObjectName(QStringLiteral("toolBar"));
  bar->setMovable(true);
  std::vector<const ActionRow*> onBar;
  for (const ActionRow& row : rows) {
    if (row.toolbar != 0) onBar.push_back(&row);
  }
  // The sort is not stable, so the order on the bar is fixed only while no two rows share a
  // number.
  std::sort(onBar.begin(), onBar.end(), [](const ActionRow* a, const ActionRow* b) { return a->toolbar < b->toolbar; });
  for (std::size_t i = 0; i < onBar.size(); ++i) {
    if (i > 0 && onBar[i]->toolbar / 10 != onBar[i - 1]->toolbar / 10) bar->addSeparator();
    bar->addAction(action(onBar[i]->command));
  }
  QAction* toggle = action(Command::ToolBar);
  toggle->setChecked(true);
  // The pair of connections keeps action and bar in agreement both ways, also when the bar is
  // hidden by other means than this action. Setting a state that already holds emits nothing, so
  // they do not call each other endlessly.
  connect(toggle, &QAction::toggled, bar, &QToolBar::setVisible);
  connect(bar, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
}

void MainWindow::CreateStatusBar() {
  idleLabel_ = new QLabel(kIdleText, this);
  idleLabel_->setObjectName(QStringLiteral("idleLabel"));
  // A widget, not a passing message: a prompt shown while the pointer
  // crosses a menu must not wipe out what the last transfer did.
  transferLine_ = new QLabel(this);
  transferLine_->setObjectName(QStringLiteral("transferLine"));
  transferLine_->hide();
  positionLabel_ = new QLabel(this);
  positionLabel_->setObjectName(QStringLiteral("positionLabel"));
  // Both labels take the same stretch, because SetTransferLine shows one in place of the other.
  statusBar()->addWidget(transferLine_, 1);
  statusBar()->addWidget(idleLabel_, 1);
  checkLabel_ = new QLabel(this);
  checkLabel_->setObjectName(QStringLiteral("checkLabel"));
  // Permanent widgets are not covered by the bar's passing messages, so the result of the check
  // and the caret's position stay readable while a command's prompt is shown.
  statusBar()->addPermanentWidget(checkLabel_);
  statusBar()->addPermanentWidget(positionLabel_);
  QAction* toggle = action(Command::StatusBar);
  toggle->setChecked(true);
  connect(toggle, &QAction::toggled, statusBar(), &QStatusBar::setVisible);
  // Fills the label now; the signal that updates it comes only when the caret moves.
  UpdateCaretPosition();
}

void MainWindow::UpdateCaretPosition() {
  const QTextCursor cursor = editor_->textCursor();
  positionLabel_->setText(
      QStringLiteral("Стр %1, стлб %2").arg(cursor.blockNumber() + 1).arg(cursor.positionInBlock() + 1));
}

// Qt shows its modification mark in place of "[*]". This has to run whenever document_ gets
// another name, since nothing else rebuilds the title.
void MainWindow::UpdateTitle() {
  setWindowTitle(QStringLiteral("%1[*] — %2").arg(document_.Title(), QString::fromUtf8(kApplicationTitle)));
  setWindowModified(editor_->document()->isModified());
}

// ---- documents

void MainWindow::StartNewDocument() {
  // Nothing is asked here: a caller that may hold unsaved text goes through MaybeSave before it
  // comes to this point. The line mark is removed while the text it belongs to is still there.
  editor_->RemoveMark();
  editor_->setPlainText(QString());
  editor_->document()->setModified(false);
  document_.Reset();
  UpdateTitle();
}

// A file named on the command line comes first, and if it fails to open the last file is not tried
// in its place. The last file is opened only when the option is on and the file can be had
// exclusively; otherwise the empty document from the constructor stays, without a message.
void MainWindow::OpenAtStartUp(const QString& commandLineFile) {
  if (!commandLineFile.isEmpty()) {
    LoadDocument(QFileInfo(commandLineFile).absoluteFilePath());
    return;
  }
  if (settings_.openLastSaved && !recentFiles_.isEmpty() && CanOpenExclusively(recentFiles_.paths().constFirst())) {
    LoadDocument(recentFiles_.paths().constFirst());
  }
}

// True means the caller may go on and discard the text: nothing was modified, the user declined to
// save, or the save succeeded. Cancel, a save dialog left without a name and a failed write all
// give false, so the caller stops and the text is kept.
bool MainWindow::MaybeSave() {
  if (!editor_->document()->isModified()) return true;
  const BoxAnswer answer =
      dialogs_.Message(this, QString::fromUtf8(kApplicationTitle),
                       QStringLiteral("Сохранить изменения в %1?").arg(document_.Title()), BoxIcon::Warning,
                       BoxButtons::YesNoCancel);
  if (answer == BoxAnswer::Cancel) return false;
  if (answer == BoxAnswer::No) return true;
  return SaveDocument();
}

bool MainWindow::LoadDocument(const QString& path) {
  // The document already open counts as loaded and is not read again, so its unsaved edits
  // survive. GoToDiagnostic relies on this to move within the text; a real reload has to call
  // ReadDocument.
  if (SameFile(path, document_.path())) return true;
  if (!MaybeSave()) return false;
  return ReadDocument(path);
}

// Replaces the text without asking about unsaved changes, which the callers have settled. The file
// is read before anything in the window is touched, so a failed read leaves the document, its
// title and its path as they were.
bool MainWindow::ReadDocument(const QString& path) {
  SourceText source;
  QByteArray bytes;
  const FileResult result = ReadSourceFile(path, source, &bytes);
  if (!result.ok) {
    dialogs_.Message(this, QString::fromUtf8(kApplicationTitle),
                     QStringLiteral("Не удается открыть файл %1.\n%2").arg(QDir::toNativeSeparators(path), result.error),
                     BoxIcon::Warning, BoxButtons::Ok);
    return false;
  }
  editor_->RemoveMark();
  editor_->SetSourceText(source.text);
  editor_->SetLineEndings(source.endings);
  // After the text has been set, so that filling the editor does not count as a change by the
  // user.
  editor_->document()->setModified(false);
  document_.Assign(QFileInfo(path).absoluteFilePath(), source.ending);
  // The bytes as read are kept, not the text encoded anew, since SaveDocumentForCommand later asks
  // whether the file still holds them.
  document_.RememberFileBytes(bytes);
  AddRecentFile(document_.path());
  UpdateTitle();
  return true;
}

bool MainWindow::SaveDocument() {
  if (document_.path().isEmpty()) return SaveDocumentAs();
  return SaveTo(document_.path());
}

// An untitled document offers its title as the file name and no folder; a named one offers its own
// name and folder. False means that no name was chosen or that the write failed, and MaybeSave
// passes this on, so closing or loading stops as well.
bool MainWindow::SaveDocumentAs() {
  FileDialogRequest request;
  request.caption = QStringLiteral("Сохранить как");
  request.fileName = document_.path().isEmpty() ? document_.Title() : QFileInfo(document_.path()).fileName();
  request.directory = document_.path().isEmpty() ? QString() : QFileInfo(document_.path()).absolutePath();
  request.filter = DocumentFilter();
  request.defaultSuffix = QString::fromLatin1(kDocumentSuffix);
  const QString path = dialogs_.SaveFileName(this, request);
  if (path.isEmpty()) return false;
  if (!SaveTo(path)) return false;
  AddRecentFile(document_.path());
  return true;
}

// The document is marked unmodified only after Save has succeeded. A failed write thus keeps the
// mark in the title and the question before the text is discarded. The title is rebuilt because
// Save as can give the document a new name.
bool MainWindow::SaveTo(const QString& path) {
  if (!document_.Save(path, editor_->SourceText(), editor_->LineEndings(), dialogs_, this)) return false;
  editor_->document()->setModified(false);
  UpdateTitle();
  return true;
}

void MainWindow::OpenExample(const QString& name, const QByteArray& bytes) {
  ClearMessages();
  if (!MaybeSave()) return;
  // Goes back to an untitled document first and fills in the text afterwards, so the example does
  // not take over the path of the file that was open.
  StartNewDocument();
  const SourceText source = DecodeSource(bytes);
  editor_->SetSourceText(source.text);
  editor_->SetLineEndings(source.endings);
  // Not yet a file of the user's: saving asks where, and leaving asks first.
  editor_->document()->setModified(true);
  statusBar()->showMessage(QStringLiteral("Пример %1 открыт как новый документ").arg(name), 4000);
}

void MainWindow::NewDocumentCommand() {
  ClearMessages();
  if (!MaybeSave()) return;
  StartNewDocument();
}

void MainWindow::OpenDocumentCommand() {
  ClearMessages();
  FileDialogRequest request;
  request.caption = QStringLiteral("Открыть");
  request.directory = document_.path().isEmpty() ? QString() : QFileInfo(document_.path()).absolutePath();
  request.filter = DocumentFilter();
  const QString path = dialogs_.OpenFileName(this, request);
  if (!path.isEmpty()) LoadDocument(path);
}

void MainWindow::AddRecentFile(const QString& path) {
  recentFiles_.Add(path);
  UpdateRecentFileActions();
}

void MainWindow::OpenRecentFile(int index) {
  if (index >= recentFiles_.paths().size()) return;
  // Taken as a copy before loading, because a successful load adds the path to the list again and
  // can change its order.
  const QString path = recentFiles_.paths()[index];
  // An entry stays if its file opened, but also if the file still exists and was not opened
  // because the user kept the current text or reading failed.
  if (LoadDocument(path) || QFileInfo::exists(path)) return;
  // A file that is gone leaves the list: it cannot be opened again.
  recentFiles_.Remove(index);
  UpdateRecentFileActions();
}

// The items are fixed in number; they are relabelled and shown or hidden to fit the list. "&1"
// makes the digit the item's mnemonic, and the full path goes to the status tip because the label
// holds the shorter name.
void MainWindow::UpdateRecentFileActions() {
  recentPlaceholder_->setVisible(recentFiles_.isEmpty());
  for (int i = 0; i < recentActions_.size(); ++i) {
    QAction* action = recentActions_[i];
    action->setVisible(i < recentFiles_.paths().size());
    if (i < recentFiles_.paths().size()) {
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(RecentFileNames(recentFiles_.paths())[i]));
      action->setStatusTip(QDir::toNativeSeparators(recentFiles_.paths()[i]));
    }
  }
}

// ---- message pane

void MainWindow::ShowMessagePane() {
  messagePaneVisible_ = true;
  pane_->show();
  splitter_->refresh();  // the bar above the pane now, not at the next layout pass
  // The editor gets two thirds and the pane the rest less the handle: a height of 600 with a
  // handle of 5 gives 400 and 195. The lower bound of 0 matters when the splitter is so low that
  // the handle alone exceeds what is left.
  const int height = splitter_->height();
  const int editorHeight = 2 * height / 3;
  splitter_->setSizes({editorHeight, qMax(0, height - editorHeight - splitter_->handleWidth())});
  // The Messages command listens to triggered, which setChecked does not emit, so this does not
  // run ToggleMessagePane again.
  action(Command::Messages)->setChecked(true);
}

void MainWindow::HideMessagePane() {
  // The focus moves before the pane is hidden; otherwise hiding a focused pane would leave it to
  // Qt to pick the next widget.
  editor_->setFocus();
  messagePaneVisible_ = false;
  pane_->hide();
  action(Command::Messages)->setChecked(false);
}

void MainWindow::ToggleMessagePane() {
  // Decided by the window's own flag. The action's check mark has already been flipped by the
  // click when this runs, and isVisible is also false while the whole window is hidden.
  if (messagePaneVisible_) {
    HideMessagePane();
  } else {
    ShowMessagePane();
  }
}

void MainWindow::ClearMessages() {
  pane_->ClearList();
  HideMessagePane();
}

// Serves the message pane, the outline and jumps to declarations in included files. For the file
// already open LoadDocument returns true at once, so the line is marked in the current text; for
// another file it may first ask about unsaved changes.
void MainWindow::GoToDiagnostic(const QString& file, int line) {
  // A line of a file that did not open, or that the user kept from
  // replacing the document, is not looked for in another file.
  if (LoadDocument(file)) editor_->MarkLine(line);
}

// ---- compiling commands

bool MainWindow::SaveDocumentForCommand() {
  // The compiler is given a path and not the editor's text, so the document has to be a file by
  // now. An untitled one is refused here rather than sent to Save as.
  if (document_.path().isEmpty()) {
    dialogs_.Message(editor_, QStringLiteral("Ошибка"), QStringLiteral("Файл текста\nне был сохранен"), BoxIcon::Stop,
                     BoxButtons::Ok);
    return false;
  }
  // Unchanged, and the file still holds what this window read or wrote: the
  // file is what the editor shows, and saving would only write it again.
  if (!editor_->document()->isModified() && document_.MatchesDisk()) return true;
  return SaveTo(document_.path());  // a failure has been reported
}

// Returns -1 when the document could not be saved and nothing was compiled, and the compiler's
// status code otherwise. Both ways of compiling fill compiler_; with a simulator attached, the
// program also goes to its model.
int MainWindow::CompileDocument(bool forSimulation) {
  if (!SaveDocumentForCommand()) return -1;
  // Only after the save, so that a refused save leaves the earlier messages on view.
  ClearMessages();
  const std::string path = document_.path().toStdString();
  return model_ ? sim::CompileAndLoad(*model_, *compiler_, path, forSimulation) : Compile(*compiler_, path, forSimulation);
}

// A -1 is passed on with the pane untouched, as the user has already been told why. After other
// codes the caller finds the image, working folder and project files in compiler_.
int MainWindow::CompileAndShowMessages(bool forSimulation) {
  const int code = CompileDocument(forSimulation);
  if (code == -1) return code;
  pane_->FillMessages(compiler_->messages, document_.path());
  ShowMessagePane();
  return code;
}

void MainWindow::CompileCommand() {
  const int code = CompileAndShowMessages(false);
  if (code == -1) return;
  if (const CompileBox* box = FindCompileBox(code)) {
    dialogs_.Message(editor_, QString::fromUtf8(box->caption), QString::fromUtf8(box->text), BoxIcon::Information,
                     BoxButtons::Ok);
  }
}

// The window keeps a pointer to the model, so the model must outlive it; main creates the model
// first. The session made here stays for the window's lifetime and serves each simulator run, and
// the Simulate command becomes available only at the end.
void MainWindow::AttachSimulator(sim::SimModel& model) {
  model_ = &model;
  simulator_ = std::make_unique<simui::SimulatorSession>(model, dialogs_);
  simui::RestoreRememberedSettings(*simulator_);
  simulator_->showHelp = [](QWidget* owner, const QString& chapter) { ShowHelpOver(owner, chapter); };
  action(Command::Simulate)->setEnabled(true);
}

void MainWindow::SimulateCommand() {
  if (!simulator_) return;
  const int code = CompileAndShowMessages(true);
  if (code == -1) return;
  // This status has a box of its own, since the program compiled but cannot be simulated. Other
  // codes than kCompiledOk end below without a box, because the pane already lists the messages.
  if (code == kCompiledNotSimulatable) {
    dialogs_.Message(editor_, QStringLiteral("Внимание!"),
                     QStringLiteral("Симуляция не возможна из-за наличия в программе несимулируемых команд."),
                     BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  if (code != kCompiledOk) return;
  if (dialogs_.Message(editor_, QString(), QStringLiteral("Перейти в режим отладки?"), BoxIcon::Question,
                       BoxButtons::OkCancel) != BoxAnswer::Ok) {
    return;
  }
  simulator_->workingDirectory = QString::fromStdString(compiler_->workingDirectory);
  // The simulator's window lasts for one run and blocks here until it is closed, while the session
  // it works on stays with the main window for the next.
  simui::SimulatorWindow window(*simulator_, this);
  simulator_->runModal(window);
}

namespace {

// Sets what the code file dialogs have in common and leaves the folder to the caller, as saving a
// compiled image and reading the device start from different places.
FileDialogRequest CodeFileRequest(const QString& caption) {
  FileDialogRequest request;
  request.fileName = QStringLiteral("code");
  request.defaultSuffix = QStringLiteral("dat");
  request.filter = QStringLiteral("Файлы кода (*.dat);;") + kAllFilesFilter;
  request.caption = caption;
  return request;
}

}  // namespace

// False means the write failed and the user has been told, so callers need no message of their
// own.
bool MainWindow::WriteCodeFile(const QString& path, const ConfigImage& image) {
  return ReportCodeFileResult(WriteFileSafely(
      path, QByteArray(reinterpret_cast<const char*>(image.bytes.data()), static_cast<qsizetype>(image.bytes.size()))));
}

// Two texts for two failures: a file that could not be opened at all, and one that was opened but
// not written to the end. A good result passes through silently, which lets callers use this
// directly as a condition.
bool MainWindow::ReportCodeFileResult(const FileResult& result) {
  if (!result.ok) {
    dialogs_.Message(editor_, QStringLiteral("Ошибка"),
                     QString::fromUtf8(result.opened ? kFileWriteFailedText : kCannotCreateFileText),
                     BoxIcon::Warning, BoxButtons::Ok);
  }
  return result.ok;
}

void MainWindow::SaveCodeFileAsCommand() {
  FileDialogRequest request = CodeFileRequest(QStringLiteral("Сохранить файл кода как"));

  const int code = CompileAndShowMessages(false);
  if (code == -1) return;
  if (code != kCompiledOk) {
    dialogs_.Message(editor_, QStringLiteral("Внимание!"), QString::fromUtf8(kWriteRefusedUncompiled),
                     BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  // Filled in after compiling, because compiler_ holds the working folder of this program only
  // from then on.
  request.directory = QString::fromStdString(compiler_->workingDirectory);
  const QString path = dialogs_.SaveFileName(editor_, request);
  if (path.isEmpty()) return;
  // The image must not replace the program it came from.
  if (const std::optional<std::size_t> named = ProjectFileNamedBy(compiler_->projectFiles, path.toStdString())) {
    dialogs_.Message(editor_, QStringLiteral("Ошибка"),
                     QStringLiteral("Файл %1 входит в проект.\nЗапись не возможна.")
                         .arg(QDir::toNativeSeparators(QString::fromStdString(compiler_->projectFiles[*named]))),
                     BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  WriteCodeFile(path, compiler_->image);
}

// ---- the panel

namespace {

const QString kNotCompiledCaption = QStringLiteral("Внимание!");

// Where two images first differ, as the user reads it; empty when they agree.
QString DescribeFirstDifference(const ConfigImage& panel, const ConfigImage& compiled) {
  const std::optional<std::size_t> offset = FirstDifference(panel, compiled);
  if (!offset) return {};
  // Both numbers count from 0. If kBlockSize were 128, a first difference at byte 300 would read
  // as block 2, offset 44.
  return QStringLiteral("блок %1, смещение %2").arg(*offset / kBlockSize).arg(*offset % kBlockSize);
}

}  // namespace

// The compiling part of Write to device and Compare with device: the image,
// or nothing when there is none to send (the user has been told why).
bool MainWindow::CompileForDevice(const QString& refusal) {
  // A -1 means the document was not saved, which has been explained already, so the refusal box is
  // kept for a program that did not compile.
  const int code = CompileAndShowMessages(false);
  if (code == -1) return false;
  if (code == kCompiledOk) return true;
  dialogs_.Message(editor_, kNotCompiledCaption, refusal, BoxIcon::Warning, BoxButtons::Ok);
  return false;
}

// The dialog works directly on the bytes of image: a write sends them and a read fills them, so
// image must stay in place until exec returns. If no port is chosen, an empty end is returned, and
// its empty line makes ShowTransferEnd do nothing.
MainWindow::TransferEnd MainWindow::RunTransfer(TransferMode mode, ConfigImage& image, TransferSummaryKind kind,
                                                bool verify) {
  const std::optional<QString> port = ChoosePort(linkSeams_, this);
  if (!port) return {};
  // An end line of an earlier transfer must not stand beside this one.
  SetTransferLine({});
  TransferDialog dialog(linkSeams_, *port, image.bytes.data(), mode, verify, this);
  dialog.exec();
  return {dialog.linkResult() == LINK_OK, TransferEndLine(dialog, kind)};
}

void MainWindow::ShowTransferEnd(const QString& line) {
  if (line.isEmpty()) return;
  pane_->AppendLine(line);
  ShowMessagePane();
  SetTransferLine(line);
}

// The end line takes the idle prompt's place, so that the whole of it fits
// beside the caret's position in a window of the usual width.
void MainWindow::SetTransferLine(const QString& line) {
  // An empty line hides the label and brings the idle prompt back. The tooltip repeats the line
  // for a window too narrow to show it whole.
  transferLine_->setText(line);
  transferLine_->setToolTip(line);
  transferLine_->setVisible(!line.isEmpty());
  idleLabel_->setVisible(line.isEmpty());
}

void MainWindow::WriteToDeviceCommand() {
  if (!CompileForDevice(QString::fromUtf8(kWriteRefusedUncompiled))) return;
  // The end line says whether the check by reading held: a good write needs
  // no box; a failure has had the transfer's own.
  ConfigImage image = compiler_->image;
  const bool verify = settings_.verifyWrite;
  // The summary kind follows the verify flag, so that the end line speaks of a check only when one
  // was asked for.
  const TransferEnd end = RunTransfer(TransferMode::kWrite, image,
                                      verify ? TransferSummaryKind::kWriteVerified : TransferSummaryKind::kWrite, verify);
  ShowTransferEnd(end.line);
}

// The text in differ must contain %1, which takes the place of the first difference; agree is
// shown as it stands.
void MainWindow::ReportComparison(const ConfigImage& panel, const ConfigImage& expected, const QString& agree,
                                  const QString& differ) {
  const QString title = QString::fromUtf8(kApplicationTitle);
  const QString difference = DescribeFirstDifference(panel, expected);
  if (difference.isEmpty()) {
    dialogs_.Message(editor_, title, agree, BoxIcon::Information, BoxButtons::Ok);
  } else {
    dialogs_.Message(editor_, title, differ.arg(difference), BoxIcon::Warning, BoxButtons::Ok);
  }
}

void MainWindow::ReadFromDeviceCommand() {
  // A read takes minutes at the line's pace: the file is chosen, and checked
  // as t16c read checks it, before the panel is asked for anything.
  FileDialogRequest request = CodeFileRequest(QStringLiteral("Сохранить конфигурацию прибора как"));
  // The folder comes from the document and not from compiler_, since nothing has to be compiled
  // before reading. For an untitled document it is left empty.
  if (!document_.path().isEmpty()) request.directory = QFileInfo(document_.path()).absolutePath();
  const QString path = dialogs_.SaveFileName(editor_, request);
  if (path.isEmpty() || !ReportCodeFileResult(CheckWritable(path))) return;
  ConfigImage image;
  const TransferEnd end = RunTransfer(TransferMode::kRead, image, TransferSummaryKind::kRead);
  // An incomplete read is not written to the file. A failed write also ends here, after its own
  // message, so the end line and the box below appear only when the file has been saved.
  if (!end.done || !WriteCodeFile(path, image)) return;
  ShowTransferEnd(end.line);
  const QString title = QString::fromUtf8(kApplicationTitle);
  // A wrong checksum does not keep the configuration from being saved: the file holds what the
  // device sent, and the box tells the user which case it is.
  if (image.HasValidCrc()) {
    dialogs_.Message(editor_, title, QStringLiteral("Конфигурация прибора сохранена.\nКонтрольная сумма верна."),
                     BoxIcon::Information, BoxButtons::Ok);
  } else {
    dialogs_.Message(editor_, title,
                     QStringLiteral("Конфигурация прибора сохранена.\nКонтрольная сумма неверна: "
                                    "конфигурация в приборе повреждена или не записана."),
                     BoxIcon::Warning, BoxButtons::Ok);
  }
}

void MainWindow::CompareWithDeviceCommand() {
  if (!CompileForDevice(QStringLiteral("Компиляция не выполнена. Сравнение не возможно."))) return;
  const ConfigImage compiled = compiler_->image;
  ConfigImage panel;
  const TransferEnd end = RunTransfer(TransferMode::kRead, panel, TransferSummaryKind::kCompare);
  // Without a complete read there is nothing to compare, and a partly filled image would show a
  // difference that is not in the device.
  if (!end.done) return;
  ShowTransferEnd(end.line);
  ReportComparison(panel, compiled, QStringLiteral("Конфигурация прибора совпадает с откомпилированной."),
                   QStringLiteral("Конфигурация прибора не совпадает с откомпилированной.\n"
                                  "Первое отличие: %1."));
}

// ---- options, help, printing

void MainWindow::OptionsCommand() {
  OptionsDialog dialog(settings_, dialogs_, this);
  if (dialog.exec() == QDialog::Accepted) ApplyOptions(dialog.settings());
}

void MainWindow::ApplyOptions(const AppSettings& values) {
  settings_ = values;
  QSettings stored;
  WriteSettings(stored, settings_);
  editor_->ApplyEditorFont(settings_.editorFont);
  pane_->ApplyMessageFont(settings_.messageFont);
  // Called only on a change, because SetEnabled acts even when the value is the same: true starts
  // another check and false clears what the last one showed.
  if (settings_.liveCheck != liveCheck_->enabled()) liveCheck_->SetEnabled(settings_.liveCheck);
}

// ---- the editor's knowledge of the program

namespace {

// Must differ from 0, the purpose of a check after a pause. That is also why completion works with
// live checking turned off: LiveCheck drops only answers with purpose 0 then.
constexpr int kCheckForCompletion = 1;

}  // namespace

void MainWindow::CreateLiveCheck() {
  editorText_ = new DocumentText(editor_->document(), this);
  liveCheck_ = new LiveCheck(
      [this] {
        // Runs on the window's thread when a check starts, so it can read document_ and the
        // editor; the worker sees only this snapshot.
        LiveCheck::Snapshot snapshot;
        snapshot.path = MainPath();
        snapshot.text = editorText_->pieces();
        return snapshot;
      },
      this);
  outline_ = new OutlineDock(this);
  addDockWidget(Qt::RightDockWidgetArea, outline_);
  connect(editor_, &QPlainTextEdit::textChanged, this, &MainWindow::TextEdited);
  connect(liveCheck_, &LiveCheck::checked, this, &MainWindow::ShowCheck);
  connect(outline_, &OutlineDock::lineActivated, this, &MainWindow::GoToDiagnostic);
  // Completion asks for a check at once, and ShowCheck opens the list when the answer arrives.
  connect(editor_, &EditorView::completionRequested, this, [this] { liveCheck_->CheckNow(kCheckForCompletion); });
  connect(editor_, &EditorView::declarationRequested, this, &MainWindow::GoToDeclarationCommand);
  // After the connections, so that with checking off the empty result sent by SetEnabled reaches
  // ShowCheck and clears the views.
  liveCheck_->SetEnabled(settings_.liveCheck);
}

// Formatting (the highlighter, the line mark) changes neither the revision
// nor the length: only an edit starts a check.
void MainWindow::TextEdited() {
  const QTextDocument* text = editor_->document();
  if (text->revision() == editedRevision_ && text->characterCount() == editedLength_) return;
  editedRevision_ = text->revision();
  editedLength_ = text->characterCount();
  liveCheck_->TextChanged();
}

// A null analysis means that checking was turned off, and it empties the outline, the editor's
// marks and the label. An answer for completion first opens the word list and then goes on to
// refresh the same views as any other check.
void MainWindow::ShowCheck(const std::shared_ptr<const knowledge::Analysis>& analysis, int purpose) {
  if (purpose == kCheckForCompletion) {
    if (!analysis) return;
    // The caret is read now and not when the check was asked for. Its line and column still fit
    // the analysis, because LiveCheck drops an answer that an edit has overtaken.
    const QTextCursor caret = editor_->textCursor();
    QStringList words;
    // File 0 of an analysis is the document in the editor. Its lines count from 1 and its columns
    // from 0, which is why 1 is added to the block number and nothing to the position.
    for (const knowledge::Completion& c :
         knowledge::CompleteAt(*analysis, 0, caret.blockNumber() + 1, caret.positionInBlock())) {
      words.append(QString::fromStdString(Cp1251ToUtf8(c.label)));
    }
    editor_->ShowCompletions(words);
  }
  editor_->ShowAnalysis(analysis);
  outline_->Show(analysis);
  if (!analysis) {
    checkLabel_->clear();
    return;
  }
  // Every kind of diagnostic other than a warning is counted as an error.
  int errors = 0;
  int warnings = 0;
  for (const knowledge::Diagnostic& d : analysis->diagnostics) {
    (d.kind == DiagnosticKind::kWarning ? warnings : errors) += 1;
  }
  checkLabel_->setText(errors + warnings == 0 ? QStringLiteral("Ошибок нет")
                                              : QStringLiteral("Ошибок: %1, предупреждений: %2").arg(errors).arg(warnings));
}

std::string MainWindow::MainPath() const {
  // An untitled document is compiled as if it were a file of the current
  // folder; nothing is written there.
  return (document_.path().isEmpty() ? QDir::current().filePath(QStringLiteral("untitled.t16")) : document_.path())
      .toStdString();
}

knowledge::Documents MainWindow::OpenDocuments(std::string& mainPath) const {
  mainPath = MainPath();
  knowledge::Documents documents;
  // toRawText keeps Qt's paragraph separators, which CheckedBytes turns into line breaks one for
  // one, so positions in the analysis are positions in the editor.
  documents.Set(mainPath, CheckedBytes(editor_->document()->toRawText()));
  return documents;
}

// Analyses the current text on the spot, without waiting for the live check, so the result also
// covers what was typed a moment ago. The declaration returned belongs to analysis, so the caller
// must keep that object unchanged as long as it uses the pointer. Null means there is no declared
// name at the caret, and the status bar has said so.
const knowledge::Declaration* MainWindow::DeclarationAtCaret(knowledge::Analysis& analysis) {
  std::string mainPath;
  analysis = knowledge::Analyze(OpenDocuments(mainPath), mainPath);
  const QTextCursor caret = editor_->textCursor();
  const knowledge::Declaration* declaration =
      knowledge::DeclarationAt(analysis, 0, caret.blockNumber() + 1, caret.positionInBlock());
  if (!declaration) statusBar()->showMessage(QStringLiteral("Здесь нет объявленного имени"), 3000);
  return declaration;
}

void MainWindow::GoToDeclarationCommand() {
  knowledge::Analysis analysis;
  const knowledge::Declaration* declaration = DeclarationAtCaret(analysis);
  if (!declaration) return;
  // A declaration in an included file replaces the document in the editor, so the user may be
  // asked about unsaved changes and can stay where he is.
  if (declaration->at.file != 0) {
    GoToDiagnostic(QString::fromStdString(analysis.files[declaration->at.file]), declaration->at.line);
    return;
  }
  QTextCursor target(editor_->document()->findBlockByNumber(declaration->at.line - 1));
  target.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::max(declaration->at.column, 0));
  editor_->setTextCursor(target);
  editor_->centerCursor();
}

void MainWindow::FindUsesCommand() {
  knowledge::Analysis analysis;
  const knowledge::Declaration* declaration = DeclarationAtCaret(analysis);
  if (!declaration) return;
  pane_->ClearList();
  // The uses are gathered from the fresh analysis, included files too, so the list can name
  // several files.
  const std::vector<knowledge::Span> uses = knowledge::UsesOf(analysis, *declaration);
  pane_->AppendLine(QStringLiteral("Использования %1: %2")
                        .arg(QString::fromStdString(Cp1251ToUtf8(declaration->name)))
                        .arg(uses.size()));
  for (const knowledge::Span& use : uses) {
    // Paths in the analysis are taken as UTF-8, while names and source lines are Windows-1251 and
    // need converting. A line of the list reads like "main.t16(12): " followed by the trimmed
    // source.
    const QString file = QFileInfo(QString::fromStdString(analysis.files[use.file])).fileName();
    pane_->AppendLine(QStringLiteral("%1(%2): %3")
                          .arg(file)
                          .arg(use.line)
                          .arg(QString::fromStdString(Cp1251ToUtf8(analysis.Line(use.file, use.line))).trimmed()));
  }
  ShowMessagePane();
}

void MainWindow::RenameCommand() {
  knowledge::Analysis analysis;
  const knowledge::Declaration* declaration = DeclarationAtCaret(analysis);
  if (!declaration) return;
  const QString oldName = QString::fromStdString(Cp1251ToUtf8(declaration->name));
  const std::optional<QString> newName =
      dialogs_.AskText(this, QStringLiteral("Переименование"), QStringLiteral("Новое имя для «%1»:").arg(oldName), oldName);
  // No value means the question was cancelled. The same name again would change nothing, so it
  // ends here too, before any file is touched.
  if (!newName || *newName == oldName) return;
  const QTextCursor caret = editor_->textCursor();
  // The conversion is applied only to a name that Windows-1251 can hold; any other is passed on as
  // a bare "?". The place is given again by the caret, which the question box has not moved.
  const knowledge::RenameResult rename = knowledge::Rename(
      analysis, 0, caret.blockNumber() + 1, caret.positionInBlock(),
      FindUnencodable(*newName) ? std::string("?") : Utf8ToCp1251(newName->toStdString()));
  if (!rename.error.empty()) {
    dialogs_.Message(this, QStringLiteral("Переименование"), QString::fromStdString(rename.error), BoxIcon::Warning,
                     BoxButtons::Ok);
    return;
  }
  RenamePreview preview(oldName, *newName, RenameChanges(analysis, rename.edits, document_.Title()), this);
  if (preview.exec() != QDialog::Accepted) return;
  // The included files first: one that cannot be written leaves the
  // document as it was, and the files written before it are put back.
  std::vector<FileRewrite> rewrites = IncludedFileRewrites(analysis, rename.edits);
  if (!WriteRewrites(rewrites, dialogs_, this)) return;
  QTextCursor edit(editor_->document());
  edit.beginEditBlock();
  // From the last, so that the columns before each stay where they were.
  for (auto it = rename.edits.rbegin(); it != rename.edits.rend(); ++it) {
    // The edits in included files have been written by WriteRewrites above; what remains is the
    // document itself, changed through the cursor so that it can be undone.
    if (it->at.file != 0) continue;
    const QTextBlock block = editor_->document()->findBlockByNumber(it->at.line - 1);
    // Needs the edits of a line in rising order of column. If a name of two letters at columns 3
    // and 10 becomes one of four, changing column 10 first leaves 3 valid, whereas changing 3
    // first would push the second place to 12.
    edit.setPosition(block.position() + it->at.column);
    edit.setPosition(block.position() + it->at.column + it->at.length, QTextCursor::KeepAnchor);
    edit.insertText(*newName);
  }
  edit.endEditBlock();
  // The count is taken after the edit block has closed, so it includes the rename as one step, and
  // UndoCommand recognises the rename by it. A rename within the document alone needs no entry,
  // since the editor can undo it entirely.
  if (!rewrites.empty()) renameSteps_.push_back({editor_->document()->availableUndoSteps(), std::move(rewrites)});
}

// The undo of a rename's step in the document also offers to put back the
// included files it rewrote; any other step is the editor's own.
void MainWindow::UndoCommand() {
  // An equal count is taken to mean that the rename is the step about to be undone. Whatever the
  // answer, the entry is dropped and the document's step undone; after No, the included files keep
  // the new name.
  if (!renameSteps_.empty() && editor_->document()->availableUndoSteps() == renameSteps_.back().undoSteps) {
    QStringList names;
    for (const FileRewrite& rewrite : renameSteps_.back().files) names << QFileInfo(rewrite.path).fileName();
    if (dialogs_.Message(this, QStringLiteral("Переименование"),
                         QStringLiteral("Вернуть прежние имена и в файлах %1?").arg(names.join(QStringLiteral(", "))),
                         BoxIcon::Question, BoxButtons::YesNo) == BoxAnswer::Yes) {
      WriteRewrites(Reversed(renameSteps_.back().files), dialogs_, this);
    }
    renameSteps_.pop_back();
  }
  editor_->undo();
}

// Each changed line replaced in place, all in one undo step: the lines keep
// their endings and the caret its line, as a translation never adds one.
void MainWindow::TranslateDocument(knowledge::Language to) {
  const std::string bytes = Utf8ToCp1251(editor_->SourceText().toStdString());
  const std::string translated = knowledge::Translate(bytes, to);
  // Leaves before the edit block, so a program already in the wanted spelling keeps its unmodified
  // state and undo history.
  if (translated == bytes) return;
  const QStringList lines = QString::fromStdString(Cp1251ToUtf8(translated)).split(u'\n');
  QTextCursor edit(editor_->document());
  edit.beginEditBlock();
  QTextBlock block = editor_->document()->firstBlock();
  for (const QString& line : lines) {
    if (!block.isValid()) break;
    if (block.text() != line) {
      // A block's length counts its separator, so 1 is taken off to keep the line break out of the
      // selection. For "abc" the length is 4 and the three letters are selected; insertText then
      // replaces them.
      edit.setPosition(block.position());
      edit.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
      edit.insertText(line);
    }
    block = block.next();
  }
  edit.endEditBlock();
}

void MainWindow::AboutCommand() {
  AboutDialog dialog(this);
  dialog.exec();
}

void MainWindow::HelpCommand() {
  // Made on first use and kept, so later calls bring the same window back to the front, even from
  // behind this one.
  if (!helpWindow_) {
    helpWindow_ = new HelpWindow(this);
    connect(helpWindow_, &HelpWindow::exampleChosen, this, &MainWindow::OpenExample);
  }
  helpWindow_->show();
  helpWindow_->raise();
  helpWindow_->activateWindow();
}

// Returns at once. The start and end of the mode arrive in event(), which changes the prompt in
// the status bar.
void MainWindow::ContextHelpCommand() { QWhatsThis::enterWhatsThisMode(); }

void MainWindow::ShowFindDialog(bool replace) {
  // The dialog is created once and kept, so FindNextCommand can repeat the search it holds after
  // it has been closed.
  if (!findDialog_) {
    findDialog_ = new FindDialog(editor_, this);
    connect(findDialog_, &FindDialog::notFound, this, [this](const QString& text) {
      QApplication::beep();
      statusBar()->showMessage(QStringLiteral("Текст «%1» не найден").arg(text), 4000);
    });
  }
  if (replace) {
    findDialog_->ShowReplace();
  } else {
    findDialog_->ShowFind();
  }
}

void MainWindow::FindNextCommand() {
  // With no earlier search there is nothing to repeat, so F3 opens the dialog instead.
  if (!findDialog_ || findDialog_->request().text.isEmpty()) {
    ShowFindDialog(false);
    return;
  }
  findDialog_->FindNext();
}

// One printer serves printing, preview and page setup, so the choices made in one carry over to
// the others until the program ends. The default margins are therefore set only when it is
// created, while the document's name is refreshed on each call because another file may have been
// opened.
QPrinter& MainWindow::Printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    UseDefaultPrintMargins(printer_.get());
  }
  printer_->setDocName(document_.Title());
  return *printer_;
}

void MainWindow::PrintCommand() {
  QPrinter& printer = Printer();
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) editor_->PrintTo(&printer);
}

void MainWindow::PrintPreviewCommand() {
  QPrintPreviewDialog preview(&Printer(), this);
  preview.setWindowTitle(QStringLiteral("Предварительный просмотр"));
  // The preview asks for the pages through this signal each time it needs them drawn, for instance
  // after a change of paper, and gets them from the same PrintTo as the real print.
  connect(&preview, &QPrintPreviewDialog::paintRequested, editor_, &EditorView::PrintTo);
  preview.exec();
}

void MainWindow::PageSetupCommand() {
  QPageSetupDialog dialog(&Printer(), this);
  dialog.exec();
}

// ---- window events

void MainWindow::closeEvent(QCloseEvent* event) {
  // The question about leaving comes first, and MaybeSave is asked only after Ok. Cancelling
  // either one, or a failed save, ignores the event and the window stays open. The Exit command
  // calls close and so takes this path too.
  if (dialogs_.Message(this, QString(), QStringLiteral("Выйти из программы?"), BoxIcon::Question,
                       BoxButtons::OkCancel) != BoxAnswer::Ok ||
      !MaybeSave()) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance here Qt sends no drop, so a drag that does not carry a usable file is
  // refused before it is let go.
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  OpenDroppedFile(path);
}

// Dropped on the window or on the editor, a file opens as the document.
void MainWindow::OpenDroppedFile(const QString& path) { LoadDocument(path); }

// As editors do: back in the window, a file another program changed is
// offered for reloading, once per change.
void MainWindow::OfferReloadIfChanged() {
  // The flag stops a second question: closing the box activates this window again, which leads
  // back here through event().
  if (offeringReload_ || !document_.ReloadToOffer()) return;
  const QScopedValueRollback<bool> busy(offeringReload_, true);  // the box itself moves the focus
  const QString name = QDir::toNativeSeparators(document_.path());
  const QString question =
      editor_->document()->isModified()
          ? QStringLiteral("Файл %1 изменен другой программой.\nЗагрузить его заново? Несохраненные изменения будут потеряны.")
          : QStringLiteral("Файл %1 изменен другой программой.\nЗагрузить его заново?");
  if (dialogs_.Message(this, QString::fromUtf8(kApplicationTitle), question.arg(name), BoxIcon::Question,
                       BoxButtons::YesNo) != BoxAnswer::Yes) {
    // Records the refusal, so that the same change is not offered again at the next activation.
    document_.DeclineReload();
    return;
  }
  // Not LoadDocument, which would see the same path and return without reading, and for another
  // path would ask to save. The user has already agreed to lose unsaved changes.
  ReadDocument(document_.path());
}

// Watches three events in passing; the base class still handles every one of them.
bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) OfferReloadIfChanged();
  // The context help's prompt shows also over a transfer's end line.
  if (event->type() == QEvent::EnterWhatsThisMode) {
    idleLabel_->setText(kContextHelpText);
    idleLabel_->show();
  }
  if (event->type() == QEvent::LeaveWhatsThisMode) {
    idleLabel_->setText(kIdleText);
    // The idle prompt comes back only if no transfer line holds its place. isHidden tells whether
    // the label itself was hidden, whatever the state of the window around it.
    idleLabel_->setVisible(transferLine_->isHidden());
  }
  return QMainWindow::event(event);
}

}  // namespace t16
