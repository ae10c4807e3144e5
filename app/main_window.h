// The main window: the editor over the message pane, the menus, the toolbar
// and the status bar, and the commands that compile and save.
#pragma once

#include <array>
#include <memory>
#include <span>

#include <QMainWindow>
#include <QStringList>

#include "app/app_settings.h"
#include "dialogs/application_title.h"
#include "app/document.h"
#include "app/recent_files.h"
#include "compiler/parser/driver.h"
#include "knowledge/analysis.h"
#include "knowledge/queries.h"
#include "link/ui/link_seams.h"
#include "link/transfer.h"
#include "link/transfer_report.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSplitter;

namespace t16 {

class Dialogs;
class EditorView;
class FindDialog;
class HelpWindow;
class DocumentText;
class LiveCheck;
class MessagePane;
class OutlineDock;

namespace sim {
struct SimModel;
}
namespace simui {
struct SimulatorSession;
}

// Organisation, name, title and icon of the application: where QSettings
// keeps the settings and what the framework's own boxes carry as their
// caption. Needs the QApplication.
void SetApplicationIdentity();

// Every command of the menus and the toolbar.
enum class Command {
  New, Open, Save, SaveAs, Compile, WriteToDevice, ReadFromDevice, CompareWithDevice, SaveCodeFile,
  Print, PrintPreview, PageSetup, Exit, Undo, Cut, Copy, Paste, SelectAll, Find, FindNext, Replace,
  ToolBar, StatusBar, Messages, Simulate, Options, Help, About, AboutQt, ContextHelp,
  GoToDeclaration, FindUses, Rename, TranslateToRussian, TranslateToEnglish,
  kCount
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Reads the settings; starts with a new empty document.
  MainWindow(Dialogs& dialogs, QWidget* parent = nullptr);
  ~MainWindow() override;

  // A file named on the command line opens as the document; without one the
  // most recent file does when "OpenLastSaved" asks for it and the file can be
  // opened exclusively for reading and writing.
  void OpenAtStartUp(const QString& commandLineFile);

  // Makes path the document, after offering to save a modified one; the file
  // already open stays as it is, edits and all.
  bool LoadDocument(const QString& path);
  bool SaveDocument();
  bool SaveDocumentAs();
  // An example from the help window, as a new unsaved document.
  void OpenExample(const QString& name, const QByteArray& bytes);

  // The first step of every compiling command: the driver's status code, or
  // -1 when nothing was compiled.
  int CompileDocument(bool forSimulation);
  // CompileDocument, then the message pane filled and shown, whatever the
  // outcome: what every compiling command does first.
  int CompileAndShowMessages(bool forSimulation);
  // Called by every command that goes on with the document's file (Compile,
  // Simulate, Write to device, Save code file as) before it acts: saves the
  // editor's text there. False, the reason shown, when the document has no
  // file yet or the save failed: the command stops then, for the file on
  // disk is not what the editor shows.
  bool SaveDocumentForCommand();

  void ShowMessagePane();
  void HideMessagePane();
  void ToggleMessagePane();
  void ClearMessages();
  // Opens the file, if it is not the document already, and marks the line.
  void GoToDiagnostic(const QString& file, int line);

  // The simulator's model, which the application owns for its whole run;
  // Simulate is enabled from then on, and every good compilation loads it.
  void AttachSimulator(sim::SimModel& model);
  simui::SimulatorSession* simulatorSession() const { return simulator_.get(); }

  // What the Options dialog's OK does with its values.
  void ApplyOptions(const AppSettings& values);

  QAction* action(Command command) const;
  EditorView* editor() const { return editor_; }
  MessagePane* messagePane() const { return pane_; }
  QSplitter* splitter() const { return splitter_; }
  const Document& document() const { return document_; }
  const CompilerState& compilerState() const { return *compiler_; }
  const AppSettings& settings() const { return settings_; }
  const QStringList& recentFiles() const { return recentFiles_.paths(); }
  bool messagePaneVisible() const { return messagePaneVisible_; }
  QLabel* idleLabel() const { return idleLabel_; }
  // The last transfer's end line; empty and hidden while a transfer runs
  // and after one that failed.
  QLabel* transferLine() const { return transferLine_; }
  HelpWindow* helpWindow() const { return helpWindow_; }
  LiveCheck* liveCheck() const { return liveCheck_; }
  OutlineDock* outline() const { return outline_; }
  // "Ошибок: N, предупреждений: M" after each check of the text.
  QLabel* checkLabel() const { return checkLabel_; }
  // The port, clock and port listing the panel commands use.
  LinkSeams& linkSeams() { return linkSeams_; }

 public slots:
  void NewDocumentCommand();
  void OpenDocumentCommand();
  void CompileCommand();
  void SimulateCommand();
  void SaveCodeFileAsCommand();
  void WriteToDeviceCommand();
  void ReadFromDeviceCommand();
  void CompareWithDeviceCommand();
  void OptionsCommand();
  void AboutCommand();
  void HelpCommand();
  void GoToDeclarationCommand();
  void FindUsesCommand();
  // F2: the new name asked, the changes shown, then made in one undo step.
  void RenameCommand();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct ActionRow;

  void CreateActions();
  void CreateMenus(std::span<const ActionRow> rows);
  void AddRecentFileItems(QMenu* menu);
  void CreateLatinMnemonics();
  void OpenDroppedFile(const QString& path);
  void CreateToolBar(std::span<const ActionRow> rows);
  void CreateStatusBar();
  QAction* MakeAction(const ActionRow& row);

  bool MaybeSave();
  // Reads path into the editor as the document, without asking.
  bool ReadDocument(const QString& path);
  void OfferReloadIfChanged();
  bool SaveTo(const QString& path);
  void StartNewDocument();
  void UpdateTitle();
  void ShowFindDialog(bool replace);
  void FindNextCommand();
  void PrintCommand();
  void PrintPreviewCommand();
  void PageSetupCommand();
  void ContextHelpCommand();
  void AddRecentFile(const QString& path);
  void OpenRecentFile(int index);
  void UpdateRecentFileActions();
  void UpdateCaretPosition();
  // The editor's knowledge of the program: checking as the text is typed,
  // its marks, the outline and the completion list.
  void CreateLiveCheck();
  void TextEdited();
  void ShowCheck(const std::shared_ptr<const knowledge::Analysis>& analysis, int purpose);
  // The document's path (UTF-8), or a stand-in for an untitled one.
  std::string MainPath() const;
  // The main file and the editor's text, as a check compiles them.
  knowledge::Documents OpenDocuments(std::string& mainPath) const;
  void TranslateDocument(knowledge::Language to);
  // A check of the text now, and the declaration of the name at the caret;
  // nullptr, said in the status bar, where there is none.
  const knowledge::Declaration* DeclarationAtCaret(knowledge::Analysis& analysis);
  QPrinter& Printer();
  bool CompileForDevice(const QString& refusal);
  // Says so when the file cannot be written.
  bool WriteCodeFile(const QString& path, const ConfigImage& image);
  // Says so when result is a failure; true when it is not.
  bool ReportCodeFileResult(const FileResult& result);
  // The port dialog, then the transfer; done when the transfer succeeded.
  // line: what the end line says of it (kind's summary when done).
  struct TransferEnd {
    bool done = false;
    QString line;
  };
  TransferEnd RunTransfer(TransferMode mode, ConfigImage& image, TransferSummaryKind kind, bool verify = false);
  // The end line under the compiler's messages and in the status bar.
  void ShowTransferEnd(const QString& line);
  void SetTransferLine(const QString& line);
  // agree when the panel holds expected, else differ with the first
  // difference for its %1.
  void ReportComparison(const ConfigImage& panel, const ConfigImage& expected, const QString& agree,
                        const QString& differ);

  Dialogs& dialogs_;
  sim::SimModel* model_ = nullptr;
  std::unique_ptr<CompilerState> compiler_;
  AppSettings settings_;
  Document document_;
  RecentFiles recentFiles_;
  bool messagePaneVisible_ = false;
  bool offeringReload_ = false;

  EditorView* editor_ = nullptr;
  MessagePane* pane_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QLabel* idleLabel_ = nullptr;
  QLabel* transferLine_ = nullptr;
  QLabel* positionLabel_ = nullptr;
  QLabel* checkLabel_ = nullptr;
  LiveCheck* liveCheck_ = nullptr;
  OutlineDock* outline_ = nullptr;
  DocumentText* editorText_ = nullptr;  // the editor's text as a check takes it
  int editedRevision_ = -1;
  int editedLength_ = -1;
  std::array<QAction*, static_cast<std::size_t>(Command::kCount)> actions_{};
  QAction* recentPlaceholder_ = nullptr;
  QList<QAction*> recentActions_;
  FindDialog* findDialog_ = nullptr;
  HelpWindow* helpWindow_ = nullptr;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<simui::SimulatorSession> simulator_;
  LinkSeams linkSeams_;
};

// The Cyrillic letter on the key that gives Qt key in the Latin layout
// (Ф on A), or nothing for a key that carries none.
QChar CyrillicOnLatinKey(int key);

// The check "OpenLastSaved" makes before it reopens a file: it exists, and it
// can be opened for reading and writing with nobody else holding it.
bool CanOpenExclusively(const QString& path);

}  // namespace t16
