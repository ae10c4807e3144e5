#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>
#include <functional>
#include <optional>

#include "dialogs.h"
#include "editor_view.h"
#include "file_hold.h"
#include "find_dialog.h"
#include "help_window.h"
#include "icons.h"
#include "message_pane.h"
#include "options_dialog.h"
#include "simulator_session.h"
#include "simulator_window.h"
#include "port_dialog.h"
#include "transfer_dialog.h"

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

QString DocumentFilter() { return QString::fromUtf8(kDocumentFilter) + QStringLiteral(";;") + kAllFilesFilter; }

QString DroppedFile(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return QString();
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return QString();
}

bool SameFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QString canonicalA = QFileInfo(a).canonicalFilePath();
  return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("О программе"));
    auto* icon = new QLabel(this);
    icon->setPixmap(CommandIcon(IconId::Application).pixmap(48, 48));
    auto* text = new QLabel(QStringLiteral("Конфигуратор прибора ТОРНАЛ-16\nВерсия %1")
                                .arg(QCoreApplication::applicationVersion()),
                            this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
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

void SetApplicationIdentity() {
  QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganization));
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
  QApplication::setWindowIcon(CommandIcon(IconId::Application));
}

QChar CyrillicOnLatinKey(int key) {
  // The Russian layout over the US one, key by key.
  static const QString latin = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`");
  static const QString cyrillic = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбюё");
  if (key <= 0 || key > 0x7f) return QChar();
  const qsizetype at = latin.indexOf(QChar(key));
  return at < 0 ? QChar() : cyrillic[at];
}

QStringList RecentFileNames(const QStringList& paths) {
  QStringList names;
  for (const QString& path : paths) {
    const QFileInfo file(path);
    const bool alike = std::count_if(paths.begin(), paths.end(), [&](const QString& other) {
                         return QFileInfo(other).fileName().compare(file.fileName(), Qt::CaseInsensitive) == 0;
                       }) > 1;
    QString name = alike ? QDir::toNativeSeparators(QFileInfo(file.path()).fileName() + u'/' + file.fileName())
                         : file.fileName();
    // A menu item never wider than a screen: the middle of a long name goes.
    constexpr int kLongestName = 60;
    if (name.size() > kLongestName) name = name.left(kLongestName / 2 - 1) + u'…' + name.right(kLongestName / 2);
    names.append(name.replace(u'&', QStringLiteral("&&")));
  }
  return names;
}

bool CanOpenExclusively(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  // Opened for reading and writing, and no other program holds it in use.
  return ExclusiveFileHold(path.toStdString()).held();
}

struct MainWindow::ActionRow {
  const char* name;
  const char* text;    // menu text; after a tab, the key
  const char* prompt;  // status-bar prompt; after a line break, the tooltip
  QList<QKeySequence> moreKeys;
  std::optional<IconId> icon;
  std::function<void()> handler;
  bool available = true;  // false: the command comes with a later version
};

MainWindow::MainWindow(Dialogs& dialogs, CompileStages stages, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), stages_(std::move(stages)), compiler_(std::make_unique<CompilerState>()) {
  setObjectName(QStringLiteral("mainWindow"));
  {
    QSettings stored;
    settings_ = ReadSettings(stored);
    stored.beginGroup(QString::fromLatin1(kRecentFileSection));
    for (int i = 1; i <= kRecentFileCount; ++i) {
      const QString path = stored.value(QStringLiteral("File%1").arg(i)).toString();
      if (!path.isEmpty()) recentFiles_.append(path);
    }
  }

  editor_ = new EditorView(this);
  pane_ = new MessagePane(editor_, [this](const QString& path) { return LoadDocument(path); }, this);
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

  linkSeams_.title = QString::fromUtf8(kApplicationTitle);
  linkSeams_.warning = [this](QWidget* owner, const QString& caption, const QString& text) {
    dialogs_.Message(owner, caption, text, BoxIcon::Warning, BoxButtons::Ok);
  };

  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  setAcceptDrops(true);

  connect(pane_, &MessagePane::closeRequested, this, &MainWindow::HideMessagePane);
  connect(editor_, &EditorView::fileDropped, this, [this](const QString& path) { LoadDocument(path); });
  connect(editor_->document(), &QTextDocument::modificationChanged, this, &QWidget::setWindowModified);
  connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &MainWindow::UpdateCaretPosition);

  editor_->ApplyEditorFont(settings_.editorFont);
  pane_->ApplyMessageFont(settings_.messageFont);
  StartNewDocument();
  editor_->setFocus();
  qApp->installEventFilter(this);
  resize(900, 680);
}

MainWindow::~MainWindow() = default;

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
  if (row.handler) connect(action, &QAction::triggered, this, row.handler);
  action->setEnabled(row.available);
  addAction(action);
  return action;
}

QAction* MainWindow::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

void MainWindow::CreateActions() {
  using K = QKeySequence;
  EditorView* e = editor_;
  const ActionRow rows[] = {
      {"actionNew", "Созд&ать\tCtrl+N", "Создать новую конфигурацию\nСоздать", {}, IconId::New, [this] { NewDocumentCommand(); }},
      {"actionOpen", "&Открыть...\tCtrl+O", "Открыть существующую конфигурацию\nОткрыть", {}, IconId::Open, [this] { OpenDocumentCommand(); }},
      {"actionSave", "&Сохранить\tCtrl+S", "Сохранить текущую конфигурацию\nСохранить", {}, IconId::Save, [this] { SaveDocument(); }},
      {"actionSaveAs", "Сохранить &как...", "Сохранить текущую конфигурацию под новым именем\nСохранить как", {}, {}, [this] { SaveDocumentAs(); }},
      {"actionCompile", "Компилировать", "Компиляция исходного текста\nКомпилировать", {}, IconId::Compile, [this] { CompileCommand(); }},
      {"actionWriteToDevice", "Записать в прибор", "Запись конфигурации в прибор\nЗаписать в прибор", {}, IconId::WriteToDevice, [this] { WriteToDeviceCommand(); }},
      {"actionReadFromDevice", "Прочитать из прибора...", "Чтение конфигурации из прибора в файл кода\nПрочитать из прибора", {}, {}, [this] { ReadFromDeviceCommand(); }},
      {"actionCompareWithDevice", "Сравнить с прибором", "Сравнение конфигурации прибора с откомпилированной\nСравнить с прибором", {}, {}, [this] { CompareWithDeviceCommand(); }},
      {"actionSaveCodeFile", "Сохранить файл кода как...", "Сохранить откомпилированный файл с кодом системной конфигурации", {}, {}, [this] { SaveCodeFileAsCommand(); }},
      {"actionPrint", "&Печать...\tCtrl+P", "Печать текущей конфигурации\nПечать", {}, IconId::Print, [this] { PrintCommand(); }},
      {"actionPrintPreview", "Пред&варительный просмотр", "Просмотр страниц перед печатью\nПредварительный просмотр", {}, {}, [this] { PrintPreviewCommand(); }},
      {"actionPageSetup", "Пара&метры печати...", "Изменение параметров печати\nПараметры печати", {}, {}, [this] { PageSetupCommand(); }},
      {"actionExit", "В&ыход", "Выход из программы\nВыход", {}, {}, [this] { close(); }},
      {"actionUndo", "&Отменить\tCtrl+Z", "Отменить последнее действие\nОтменить", {K(Qt::ALT | Qt::Key_Backspace)}, {}, [e] { e->undo(); }},
      {"actionCut", "В&ырезать\tCtrl+X", "Вырезать выделенный фрагмент в буфер обмена\nВырезать", {K(Qt::SHIFT | Qt::Key_Delete)}, IconId::Cut, [e] { e->cut(); }},
      {"actionCopy", "&Копировать\tCtrl+C", "Копировать выделенный фрагмент в буфер обмена\nКопировать", {K(Qt::CTRL | Qt::Key_Insert)}, IconId::Copy, [e] { e->copy(); }},
      {"actionPaste", "Вст&авить\tCtrl+V", "Вставить содержимое буфера обмена\nВставить", {K(Qt::SHIFT | Qt::Key_Insert)}, IconId::Paste, [e] { e->paste(); }},
      {"actionSelectAll", "В&ыделить все\tCtrl+A", "Выделить весь текст\nВыделить все", {}, {}, [e] { e->selectAll(); }},
      {"actionFind", "&Найти...\tCtrl+F", "Найти заданный текст\nНайти", {}, {}, [this] { ShowFindDialog(false); }},
      {"actionFindNext", "Найти с&ледующий\tF3", "Повторить последний поиск\nНайти следующий", {}, {}, [this] { FindNextCommand(); }},
      {"actionReplace", "&Заменить\tCtrl+H", "Заменить заданный текст другим\nЗаменить", {}, {}, [this] { ShowFindDialog(true); }},
      {"actionToolBar", "&Панель инструментов", "Показать/скрыть панель инструментов\nПанель инструментов", {}, {}, {}},
      {"actionStatusBar", "&Строка состояния", "Показать/скрыть строку состояния\nСтрока состояния", {}, {}, {}},
      {"actionMessages", "&Окно сообщений", "Показать/скрыть окно сообщений", {}, {}, [this] { ToggleMessagePane(); }},
      {"actionSimulate", "&Симулятор\tF5", "Запуск симулятора\nСимулятор", {}, IconId::Simulate, [this] { SimulateCommand(); }, false},
      {"actionOptions", "&Параметры ...", "Настройка параметров работы", {}, {}, [this] { OptionsCommand(); }},
      {"actionHelp", "&Вызов справки", "Список разделов справки\nСправка", {K(Qt::Key_F1)}, {}, [this] { HelpCommand(); }},
      {"actionAbout", "&О программе...", "Сведения о программе, ее версии и авторских правах\nО программе", {}, IconId::About, [this] { AboutCommand(); }},
      {"actionContextHelp", "Справка по элементу", "Справка по элементу окна\nСправка", {K(Qt::SHIFT | Qt::Key_F1)}, IconId::ContextHelp, [this] { ContextHelpCommand(); }},
  };
  for (const ActionRow& row : rows) MakeAction(row);

  for (const char* name : {"actionToolBar", "actionStatusBar", "actionMessages"}) Action(name)->setCheckable(true);
  Action("actionUndo")->setEnabled(false);
  Action("actionCut")->setEnabled(false);
  Action("actionCopy")->setEnabled(false);
  connect(editor_, &QPlainTextEdit::undoAvailable, Action("actionUndo"), &QAction::setEnabled);
  connect(editor_, &QPlainTextEdit::copyAvailable, Action("actionCut"), &QAction::setEnabled);
  connect(editor_, &QPlainTextEdit::copyAvailable, Action("actionCopy"), &QAction::setEnabled);
}

void MainWindow::CreateMenus() {
  fileMenu_ = menuBar()->addMenu(QStringLiteral("&Файл"));
  for (const char* name : {"actionNew", "actionOpen", "actionSave", "actionSaveAs"}) fileMenu_->addAction(Action(name));
  fileMenu_->addSeparator();
  for (const char* name : {"actionCompile", "actionWriteToDevice", "actionReadFromDevice", "actionCompareWithDevice",
                           "actionSaveCodeFile"}) {
    fileMenu_->addAction(Action(name));
  }
  fileMenu_->addSeparator();
  for (const char* name : {"actionPrint", "actionPrintPreview", "actionPageSetup"}) fileMenu_->addAction(Action(name));
  fileMenu_->addSeparator();
  recentPlaceholder_ = fileMenu_->addAction(QStringLiteral("Последний файл"));
  recentPlaceholder_->setEnabled(false);
  for (int i = 0; i < kRecentFileCount; ++i) {
    QAction* action = fileMenu_->addAction(QString());
    action->setObjectName(QStringLiteral("actionRecentFile%1").arg(i + 1));
    connect(action, &QAction::triggered, this, [this, i] { OpenRecentFile(i); });
    recentActions_.append(action);
  }
  fileMenu_->addSeparator();
  fileMenu_->addAction(Action("actionExit"));
  UpdateRecentFileActions();

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Правка"));
  edit->addAction(Action("actionUndo"));
  edit->addSeparator();
  for (const char* name : {"actionCut", "actionCopy", "actionPaste", "actionSelectAll"}) edit->addAction(Action(name));
  edit->addSeparator();
  for (const char* name : {"actionFind", "actionFindNext", "actionReplace"}) edit->addAction(Action(name));

  QMenu* view = menuBar()->addMenu(QStringLiteral("&Вид"));
  for (const char* name : {"actionToolBar", "actionStatusBar", "actionMessages"}) view->addAction(Action(name));

  QMenu* service = menuBar()->addMenu(QStringLiteral("&Сервис"));
  service->addAction(Action("actionSimulate"));
  service->addSeparator();
  service->addAction(Action("actionOptions"));

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Помощь"));
  help->addAction(Action("actionHelp"));
  help->addSeparator();
  help->addAction(Action("actionAbout"));
}

void MainWindow::CreateToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("Панель инструментов"));
  bar->setObjectName(QStringLiteral("toolBar"));
  bar->setMovable(true);
  const char* const groups[][3] = {
      {"actionNew", "actionOpen", "actionSave"},
      {"actionCut", "actionCopy", "actionPaste"},
      {"actionPrint", nullptr, nullptr},
      {"actionCompile", "actionSimulate", "actionWriteToDevice"},
      {"actionAbout", "actionContextHelp", nullptr},
  };
  bool first = true;
  for (const auto& group : groups) {
    if (!first) bar->addSeparator();
    first = false;
    for (const char* name : group) {
      if (name) bar->addAction(Action(name));
    }
  }
  QAction* toggle = Action("actionToolBar");
  toggle->setChecked(true);
  connect(toggle, &QAction::toggled, bar, &QToolBar::setVisible);
  connect(bar, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
}

void MainWindow::CreateStatusBar() {
  idleLabel_ = new QLabel(kIdleText, this);
  idleLabel_->setObjectName(QStringLiteral("idleLabel"));
  positionLabel_ = new QLabel(this);
  positionLabel_->setObjectName(QStringLiteral("positionLabel"));
  statusBar()->addWidget(idleLabel_, 1);
  statusBar()->addPermanentWidget(positionLabel_);
  QAction* toggle = Action("actionStatusBar");
  toggle->setChecked(true);
  connect(toggle, &QAction::toggled, statusBar(), &QStatusBar::setVisible);
  UpdateCaretPosition();
}

void MainWindow::UpdateCaretPosition() {
  const QTextCursor cursor = editor_->textCursor();
  positionLabel_->setText(
      QStringLiteral("Стр %1, стлб %2").arg(cursor.blockNumber() + 1).arg(cursor.positionInBlock() + 1));
}

void MainWindow::UpdateTitle() {
  setWindowTitle(QStringLiteral("%1[*] — %2").arg(document_.Title(), QString::fromUtf8(kApplicationTitle)));
  setWindowModified(editor_->document()->isModified());
}

// ---- documents

void MainWindow::StartNewDocument() {
  pane_->RemoveLineHighlight();
  editor_->RemoveMark();
  editor_->setPlainText(QString());
  editor_->document()->setModified(false);
  document_.Reset();
  UpdateTitle();
}

void MainWindow::OpenAtStartUp(const QString& commandLineFile) {
  if (!commandLineFile.isEmpty()) {
    LoadDocument(QFileInfo(commandLineFile).absoluteFilePath());
    return;
  }
  if (settings_.openLastSaved && !recentFiles_.isEmpty() && CanOpenExclusively(recentFiles_.constFirst())) {
    LoadDocument(recentFiles_.constFirst());
  }
}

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
  if (SameFile(path, document_.path())) return true;
  if (!MaybeSave()) return false;
  SourceText source;
  const FileResult result = ReadSourceFile(path, source);
  if (!result.ok) {
    dialogs_.Message(this, QString::fromUtf8(kApplicationTitle),
                     QStringLiteral("Не удается открыть файл %1.\n%2").arg(QDir::toNativeSeparators(path), result.error),
                     BoxIcon::Warning, BoxButtons::Ok);
    return false;
  }
  pane_->RemoveLineHighlight();
  editor_->RemoveMark();
  editor_->setPlainText(source.text);
  editor_->SetLineEndings(source.endings);
  editor_->document()->setModified(false);
  document_.Assign(QFileInfo(path).absoluteFilePath(), source.ending);
  AddRecentFile(document_.path());
  UpdateTitle();
  return true;
}

bool MainWindow::SaveDocument() {
  if (document_.path().isEmpty()) return SaveDocumentAs();
  return SaveTo(document_.path());
}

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

bool MainWindow::SaveTo(const QString& path) {
  const QString text = editor_->SourceText();
  if (const std::optional<UnencodableCharacter> found = FindUnencodable(text)) {
    dialogs_.Message(this, QStringLiteral("Ошибка"), UnencodableMessage(*found), BoxIcon::Warning, BoxButtons::Ok);
    return false;
  }
  const bool readOnly = IsReadOnlyFile(path);
  if (readOnly &&
      dialogs_.Message(this, QString::fromUtf8(kApplicationTitle), QStringLiteral("Файл только для чтения. Заменить?"),
                       BoxIcon::Warning, BoxButtons::YesNo) != BoxAnswer::Yes) {
    return false;
  }
  const QByteArray bytes = EncodeSource(text, document_.lineEnding(), editor_->LineEndings());
  FileResult result = WriteFileSafely(path, bytes, readOnly ? ReadOnlyTarget::kReplace : ReadOnlyTarget::kRefuse);
  if (CanOnlyOverwrite(path, result)) {
    dialogs_.Message(this, QString::fromUtf8(kApplicationTitle),
                     QStringLiteral("В папке %1 нельзя создать временный файл.\n"
                                    "Файл будет записан на место прежнего, без промежуточной копии.")
                         .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())),
                     BoxIcon::Information, BoxButtons::Ok);
    result = OverwriteFile(path, bytes);
  }
  if (!result.ok) {
    dialogs_.Message(this, QString::fromUtf8(kApplicationTitle),
                     QStringLiteral("Не удалось сохранить файл %1.\n%2").arg(QDir::toNativeSeparators(path), result.error),
                     BoxIcon::Warning, BoxButtons::Ok);
    return false;
  }
  document_.SetPath(QFileInfo(path).absoluteFilePath());
  editor_->document()->setModified(false);
  UpdateTitle();
  return true;
}

void MainWindow::OpenExample(const QString& name, const QByteArray& bytes) {
  ClearMessages();
  if (!MaybeSave()) return;
  StartNewDocument();
  const SourceText source = DecodeSource(bytes);
  editor_->setPlainText(source.text);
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
  recentFiles_.removeAll(path);
  recentFiles_.prepend(path);
  while (recentFiles_.size() > kRecentFileCount) recentFiles_.removeLast();
  StoreRecentFiles();
}

void MainWindow::StoreRecentFiles() {
  QSettings stored;
  stored.beginGroup(QString::fromLatin1(kRecentFileSection));
  for (int i = 0; i < kRecentFileCount; ++i) {
    const QString key = QStringLiteral("File%1").arg(i + 1);
    if (i < recentFiles_.size()) {
      stored.setValue(key, recentFiles_[i]);
    } else {
      stored.remove(key);
    }
  }
  UpdateRecentFileActions();
}

void MainWindow::OpenRecentFile(int index) {
  if (index >= recentFiles_.size()) return;
  const QString path = recentFiles_[index];
  if (LoadDocument(path) || QFileInfo::exists(path)) return;
  // A file that is gone leaves the list: it cannot be opened again.
  recentFiles_.removeAt(index);
  StoreRecentFiles();
}

void MainWindow::UpdateRecentFileActions() {
  recentPlaceholder_->setVisible(recentFiles_.isEmpty());
  for (int i = 0; i < recentActions_.size(); ++i) {
    QAction* action = recentActions_[i];
    action->setVisible(i < recentFiles_.size());
    if (i < recentFiles_.size()) {
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(RecentFileNames(recentFiles_)[i]));
      action->setStatusTip(QDir::toNativeSeparators(recentFiles_[i]));
    }
  }
}

// ---- message pane

void MainWindow::ShowMessagePane() {
  messagePaneVisible_ = true;
  pane_->show();
  splitter_->refresh();  // the bar above the pane now, not at the next layout pass
  const int height = splitter_->height();
  const int editorHeight = 2 * height / 3;
  splitter_->setSizes({editorHeight, qMax(0, height - editorHeight - splitter_->handleWidth())});
  Action("actionMessages")->setChecked(true);
}

void MainWindow::HideMessagePane() {
  editor_->setFocus();
  messagePaneVisible_ = false;
  pane_->hide();
  Action("actionMessages")->setChecked(false);
}

void MainWindow::ToggleMessagePane() {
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

// ---- compiling commands

bool MainWindow::SaveDocumentForCommand() {
  if (document_.path().isEmpty()) {
    dialogs_.Message(editor_, QStringLiteral("Ошибка"), QStringLiteral("Файл текста\nне был сохранен"), BoxIcon::Stop,
                     BoxButtons::Ok);
    return false;
  }
  return SaveTo(document_.path());  // a failure has been reported
}

int MainWindow::CompileDocument(bool forSimulation) {
  if (!SaveDocumentForCommand()) return -1;
  ClearMessages();
  return Compile(*compiler_, document_.path().toStdString(), forSimulation, stages_);
}

void MainWindow::CompileCommand() {
  const int code = CompileDocument(false);
  if (code == -1) return;
  pane_->FillMessages(compiler_->messages);
  ShowMessagePane();
  if (const CompileBox* box = FindCompileBox(code)) {
    dialogs_.Message(editor_, QString::fromUtf8(box->caption), QString::fromUtf8(box->text), BoxIcon::Information,
                     BoxButtons::Ok);
  }
}

void MainWindow::AttachSimulator(sim::SimModel& model) {
  simulator_ = std::make_unique<simui::SimulatorSession>(model, dialogs_);
  Action("actionSimulate")->setEnabled(true);
}

void MainWindow::SimulateCommand() {
  if (!simulator_) return;
  const int code = CompileDocument(true);
  if (code == -1) return;
  pane_->FillMessages(compiler_->messages);
  ShowMessagePane();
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
  simui::SimulatorWindow window(*simulator_, this);
  simulator_->runModal(window);
}

namespace {

FileDialogRequest CodeFileRequest(const QString& caption) {
  FileDialogRequest request;
  request.fileName = QStringLiteral("code");
  request.defaultSuffix = QStringLiteral("dat");
  request.filter = QStringLiteral("Файлы кода (*.dat);;") + kAllFilesFilter;
  request.caption = caption;
  return request;
}

}  // namespace

bool MainWindow::WriteCodeFile(const QString& path, const ConfigImage& image) {
  const FileResult result = WriteFileSafely(
      path, QByteArray(reinterpret_cast<const char*>(image.bytes.data()), static_cast<qsizetype>(image.bytes.size())));
  if (!result.ok) {
    dialogs_.Message(editor_, QStringLiteral("Ошибка"),
                     result.opened ? QStringLiteral("Ошибка при записи файла") : QStringLiteral("Не могу создать файл"),
                     BoxIcon::Warning, BoxButtons::Ok);
  }
  return result.ok;
}

void MainWindow::SaveCodeFileAsCommand() {
  FileDialogRequest request = CodeFileRequest(QStringLiteral("Сохранить файл кода как"));

  const int code = CompileDocument(false);
  if (code == -1) return;
  pane_->FillMessages(compiler_->messages);
  ShowMessagePane();
  if (code != kCompiledOk) {
    dialogs_.Message(editor_, QStringLiteral("Внимание!"), QStringLiteral("Компиляция не выполнена. Запись не возможна."),
                     BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  request.directory = QString::fromStdString(compiler_->workingDirectory);
  const QString path = dialogs_.SaveFileName(editor_, request);
  if (path.isEmpty()) return;
  // The image must not replace the program it came from.
  for (const std::string& file : compiler_->projectFiles) {
    if (SameFile(path, QString::fromStdString(file))) {
      dialogs_.Message(editor_, QStringLiteral("Ошибка"),
                       QStringLiteral("Файл %1 входит в проект.\nЗапись не возможна.")
                           .arg(QDir::toNativeSeparators(QString::fromStdString(file))),
                       BoxIcon::Warning, BoxButtons::Ok);
      return;
    }
  }
  WriteCodeFile(path, compiler_->image);
}

// ---- the panel

namespace {

const QString kNotCompiledCaption = QStringLiteral("Внимание!");

// Where two images first differ, as the user reads it; empty when they agree.
QString FirstDifference(const ConfigImage& panel, const ConfigImage& compiled) {
  const auto [inPanel, inCompiled] = std::mismatch(panel.bytes.begin(), panel.bytes.end(), compiled.bytes.begin());
  if (inPanel == panel.bytes.end()) return {};
  const auto offset = static_cast<std::size_t>(inPanel - panel.bytes.begin());
  return QStringLiteral("блок %1, смещение %2").arg(offset / kBlockSize).arg(offset % kBlockSize);
}

}  // namespace

// The compiling part of Write to device and Compare with device: the image,
// or nothing when there is none to send (the user has been told why).
bool MainWindow::CompileForDevice(const QString& refusal) {
  const int code = CompileDocument(false);
  if (code == -1) return false;
  pane_->FillMessages(compiler_->messages);
  ShowMessagePane();
  if (code == kCompiledOk) return true;
  dialogs_.Message(editor_, kNotCompiledCaption, refusal, BoxIcon::Warning, BoxButtons::Ok);
  return false;
}

bool MainWindow::RunTransfer(TransferMode mode, ConfigImage& image) {
  const std::optional<QString> port = ChoosePort(linkSeams_, this);
  if (!port) return false;
  TransferDialog dialog(linkSeams_, *port, image.bytes.data(), mode, this);
  dialog.exec();
  return dialog.linkResult() == LINK_OK;
}

void MainWindow::WriteToDeviceCommand() {
  if (!CompileForDevice(QStringLiteral("Компиляция не выполнена. Запись не возможна."))) return;
  // The transfer reports its own outcome.
  ConfigImage image = compiler_->image;
  RunTransfer(TransferMode::kWrite, image);
}

void MainWindow::ReadFromDeviceCommand() {
  ConfigImage image;
  if (!RunTransfer(TransferMode::kRead, image)) return;
  FileDialogRequest request = CodeFileRequest(QStringLiteral("Сохранить конфигурацию прибора как"));
  if (!document_.path().isEmpty()) request.directory = QFileInfo(document_.path()).absolutePath();
  const QString path = dialogs_.SaveFileName(editor_, request);
  if (path.isEmpty() || !WriteCodeFile(path, image)) return;
  const QString title = QString::fromUtf8(kApplicationTitle);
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
  if (!RunTransfer(TransferMode::kRead, panel)) return;
  const QString title = QString::fromUtf8(kApplicationTitle);
  const QString difference = FirstDifference(panel, compiled);
  if (difference.isEmpty()) {
    dialogs_.Message(editor_, title, QStringLiteral("Конфигурация прибора совпадает с откомпилированной."),
                     BoxIcon::Information, BoxButtons::Ok);
  } else {
    dialogs_.Message(editor_, title,
                     QStringLiteral("Конфигурация прибора не совпадает с откомпилированной.\n"
                                    "Первое отличие: %1.").arg(difference),
                     BoxIcon::Warning, BoxButtons::Ok);
  }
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
}

void MainWindow::AboutCommand() {
  AboutDialog dialog(this);
  dialog.exec();
}

void MainWindow::HelpCommand() {
  if (!helpWindow_) {
    helpWindow_ = new HelpWindow(this);
    connect(helpWindow_, &HelpWindow::exampleChosen, this, &MainWindow::OpenExample);
  }
  helpWindow_->show();
  helpWindow_->raise();
  helpWindow_->activateWindow();
}

void MainWindow::ContextHelpCommand() { QWhatsThis::enterWhatsThisMode(); }

void MainWindow::ShowFindDialog(bool replace) {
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
  if (!findDialog_ || findDialog_->request().text.isEmpty()) {
    ShowFindDialog(false);
    return;
  }
  findDialog_->FindNext();
}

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
  connect(&preview, &QPrintPreviewDialog::paintRequested, editor_, &EditorView::PrintTo);
  preview.exec();
}

void MainWindow::PageSetupCommand() {
  QPageSetupDialog dialog(&Printer(), this);
  dialog.exec();
}

// ---- window events

void MainWindow::closeEvent(QCloseEvent* event) {
  if (dialogs_.Message(this, QString(), QStringLiteral("Выйти из программы?"), BoxIcon::Question,
                       BoxButtons::OkCancel) != BoxAnswer::Ok ||
      !MaybeSave()) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  LoadDocument(path);
}

// Alt with a letter opens the menu whose mnemonic is on that key also in the
// Latin layout: Qt matches mnemonics by the character, so Alt+A would not
// find "&Файл" there.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return QMainWindow::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (widget->window() != this || key->modifiers() != Qt::AltModifier) return QMainWindow::eventFilter(watched, event);
  const QChar letter = CyrillicOnLatinKey(key->key());
  if (letter.isNull()) return QMainWindow::eventFilter(watched, event);
  for (QAction* menu : menuBar()->actions()) {
    const QString text = menu->text();
    const qsizetype amp = text.indexOf(u'&');
    if (amp >= 0 && amp + 1 < text.size() && text[amp + 1].toLower() == letter && menu->isEnabled()) {
      menuBar()->setActiveAction(menu);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::EnterWhatsThisMode) idleLabel_->setText(kContextHelpText);
  if (event->type() == QEvent::LeaveWhatsThisMode) idleLabel_->setText(kIdleText);
  return QMainWindow::event(event);
}

}  // namespace t16
