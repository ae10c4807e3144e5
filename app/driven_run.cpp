/*
 * Plays a script of text lines against the running application and gathers what happens in a
 * report. StartDrivenRun splits the script into steps, and a timer takes them from the head of the
 * queue, one per turn of the event loop. The dialogs object answers boxes without a user and adds
 * their texts to the same report the steps write to. File names come from a queue that "save-as"
 * steps fill, so such a step has to precede the one that opens the file dialog.
 */
#include "app/driven_run.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/main_window.h"
#include "app/message_pane.h"
#include "link/sped_up_link.h"
#include "link/ui/port_dialog.h"
#include "platform/safe_write.h"

namespace t16 {

// Line breaks become spaces so that a box takes one report line. A yes/no question gets Yes, so a
// save that asks about replacing a file goes ahead.
BoxAnswer DrivenDialogs::Message(QWidget*, const QString&, const QString& text, BoxIcon, BoxButtons buttons) {
  report << QStringLiteral("box: ") + QString(text).replace(u'\n', u' ');
  return buttons == BoxButtons::YesNo || buttons == BoxButtons::YesNoCancel ? BoxAnswer::Yes : BoxAnswer::Ok;
}

// Each queued answer serves one dialog; with none left, the empty name is what a cancelled Qt file
// dialog gives.
QString DrivenDialogs::OpenFileName(QWidget*, const FileDialogRequest&) {
  return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

// Opening and saving draw on one queue, so answers must be queued in the order the dialogs appear.
QString DrivenDialogs::SaveFileName(QWidget* owner, const FileDialogRequest& request) {
  return OpenFileName(owner, request);
}

std::optional<QFont> DrivenDialogs::ChooseFont(QWidget*, const QFont&) { return std::nullopt; }

namespace {

// The name is matched with its namespace, as in "t16::PortDialog". Base classes match too:
// "QDialog" finds the first visible dialog of whatever kind.
QWidget* ShownWindow(const QString& className) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->inherits(className.toLatin1().constData())) return widget;
  }
  return nullptr;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  return WriteFileReplacing(path.toStdString(), bytes.constData(), static_cast<std::size_t>(bytes.size())).ok;
}

// Runs one step at a time from the event loop, so that a step that opens a
// modal window (whose own loop then runs) does not stop the script: the next
// steps act inside that window.
class DrivenRun : public QObject {
 public:
  // The window owns the run as its child; dialogs is only referenced and must outlive it.
  DrivenRun(MainWindow& window, DrivenDialogs& dialogs, QStringList steps)
      : QObject(&window), window_(window), dialogs_(dialogs), steps_(std::move(steps)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &DrivenRun::Step);
  }

  void Start() { timer_.start(0); }

 private:
  // Waiting steps look again after a while; nothing else sets a pace.
  static constexpr int kLookAgainMs = 50;

  // The timer is single-shot and restarted only after Do returns, so steps never overlap. "wait
  // t16::PortDialog" splits into the verb "wait" and the argument "t16::PortDialog".
  void Step() {
    if (steps_.isEmpty()) return;
    const QString line = steps_.constFirst().trimmed();
    const QString verb = line.section(u' ', 0, 0);
    const QString argument = line.section(u' ', 1).trimmed();
    // An unfinished step stays at the head and is tried again, with no limit on the tries.
    if (!Do(verb, argument)) {
      timer_.start(kLookAgainMs);
      return;
    }
    steps_.removeFirst();
    WriteReport();  // after every step: a run that hangs still tells how far it came
    timer_.start(0);
  }

  // False while the step must wait.
  bool Do(const QString& verb, const QString& argument) {
    if (verb.isEmpty() || verb.startsWith(u'#')) return true;
    if (verb == u"report") reportPath_ = argument;
    else if (verb == u"open") window_.LoadDocument(argument);
    else if (verb == u"save-as") dialogs_.fileAnswers << argument;
    else if (verb == u"trigger") Trigger(argument);
    else if (verb == u"wait") return ShownWindow(argument) != nullptr;
    else if (verb == u"wait-closed") return ShownWindow(argument) == nullptr;
    else if (verb == u"port") return ChoosePort(argument);
    else if (verb == u"close") return Close(argument);
    else if (verb == u"messages") ReportMessages();
    else if (verb == u"shot") Shot(argument);
    else if (verb == u"say") dialogs_.report << argument;
    else if (verb == u"wait-file") return QFile::exists(argument);
    else if (verb == u"speed-up") SpeedUp(argument);
    else if (verb == u"quit") Quit();
    else dialogs_.report << QStringLiteral("unknown step: ") + verb;
    // Steps that act once count as done even when they failed; the report tells of it and the
    // script goes on.
    return true;
  }

  void Trigger(const QString& name) {
    QAction* action = window_.findChild<QAction*>(name);
    if (!action) {
      dialogs_.report << QStringLiteral("no action: ") + name;
      return;
    }
    dialogs_.report << QStringLiteral("trigger: ") + name;
    // Queued, so that this step has ended before a modal window's loop starts.
    QTimer::singleShot(0, action, &QAction::trigger);
  }

  bool ChoosePort(const QString& name) {
    auto* dialog = static_cast<PortDialog*>(ShownWindow(QStringLiteral("t16::PortDialog")));
    if (!dialog) return false;
    QStringList listed;
    for (int i = 0; i < dialog->portList()->count(); ++i) listed << dialog->portList()->itemText(i);
    dialogs_.report << QStringLiteral("ports: ") + listed.join(u' ');
    // The name is put in as edited text, so it need not be among the listed ports.
    dialog->portList()->setEditText(name);
    dialog->accept();
    return true;
  }

  // For the tests only: the transfers from here on talk to a t16-panel sped
  // up as much.
  void SpeedUp(const QString& text) {
    bool ok = false;
    const int factor = text.toInt(&ok);
    if (!ok || factor < 1 || factor > kMaxSpeedUp) {
      dialogs_.report << QStringLiteral("bad speed-up: ") + text;
      return;
    }
    LinkSeams& seams = window_.linkSeams();
    // Clock and port take the same factor, so that timeouts and transfer keep their proportion.
    seams.clock = std::make_shared<ScaledClock>(factor);
    seams.makePort = [factor] { return MakeSpedUpSerialPort(factor); };
  }

  bool Close(const QString& className) {
    QWidget* shown = ShownWindow(className);
    if (!shown) return false;
    shown->close();
    return true;
  }

  void ReportMessages() {
    QListWidget* list = window_.messagePane()->list();
    dialogs_.report << QStringLiteral("messages:");
    for (int i = 0; i < list->count(); ++i) dialogs_.report << list->item(i)->text();
    dialogs_.report << QStringLiteral("end of messages");
  }

  void Shot(const QString& path) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Window 0 means the whole screen, so open dialogs are in the picture too.
    QGuiApplication::primaryScreen()->grabWindow(0).save(&buffer, "PNG");
    if (!WriteBytes(path, png)) dialogs_.report << QStringLiteral("cannot write: ") + path;
  }

  void WriteReport() {
    // Nothing is written until a "report" step has named the file; lines gathered earlier are then
    // included, as the whole report is rewritten each time.
    if (!reportPath_.isEmpty()) WriteBytes(reportPath_, (dialogs_.report.join(u'\n') + u'\n').toUtf8());
  }

  void Quit() {
    dialogs_.report << QStringLiteral("quit");
    WriteReport();
    QCoreApplication::exit(0);
  }

  MainWindow& window_;
  DrivenDialogs& dialogs_;
  QStringList steps_;
  QString reportPath_;
  QTimer timer_;
};

}  // namespace

// False means the script could not be read and nothing was started. True only means the first step
// is scheduled; it runs once the event loop does.
bool StartDrivenRun(MainWindow& window, DrivenDialogs& dialogs, const QString& script) {
  QFile file(script);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "t16-configurator: cannot read %s\n", qPrintable(script));
    return false;
  }
  auto* run = new DrivenRun(window, dialogs, QString::fromUtf8(file.readAll()).split(u'\n'));
  run->Start();
  return true;
}

}  // namespace t16
