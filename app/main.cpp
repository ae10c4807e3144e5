// t16-configurator: the desktop application. The shell hands a file to open
// as the one argument.
#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>

#include <memory>

#include "dialogs/dialogs.h"
#include "app/app_settings.h"
#include "app/driven_run.h"
#include "app/main_window.h"
#include "simulator/sim_model.h"
#include "app/translations.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  t16::SetApplicationIdentity();
  t16::UseDrawableInterfaceFont();
  t16::InstallQtTranslations();
  QCoreApplication::setApplicationVersion(QStringLiteral(T16_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Конфигуратор прибора ТОРНАЛ-16"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Файл конфигурации (.t16) для открытия"));
  const QCommandLineOption drive(QStringLiteral("drive"),
                                 QStringLiteral("Для проверки сборки: выполнить шаги из файла и завершить работу."),
                                 QStringLiteral("script"));
  parser.addOption(drive);
  parser.process(app);

  // The simulator's model lives for the whole run, so the system configuration
  // survives closing the simulator and recompiling an unchanged program.
  auto model = std::make_unique<t16::sim::SimModel>();

  t16::SystemDialogs systemDialogs;
  t16::DrivenDialogs drivenDialogs;
  const bool driven = parser.isSet(drive);
  t16::Dialogs& dialogs = driven ? static_cast<t16::Dialogs&>(drivenDialogs) : systemDialogs;
  // Before the first QSettings: one that reads a FIFO never returns.
  std::unique_ptr<QTemporaryDir> asideSettings;
  if (const QString unusable = t16::UnusableSettingsFile(); !unusable.isEmpty()) {
    asideSettings = std::make_unique<QTemporaryDir>();
    t16::KeepSettingsIn(asideSettings->path());
    dialogs.Message(nullptr, QStringLiteral("Внимание!"), t16::UnusableSettingsMessage(unusable), t16::BoxIcon::Warning,
                    t16::BoxButtons::Ok);
  }
  t16::MainWindow window(dialogs);
  window.AttachSimulator(*model);
  window.show();
  const QStringList files = parser.positionalArguments();
  window.OpenAtStartUp(files.isEmpty() ? QString() : files.constFirst());
  if (driven && !t16::StartDrivenRun(window, drivenDialogs, parser.value(drive))) return 64;
  return app.exec();
}
