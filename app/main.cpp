// t16-configurator: the desktop application. The shell hands a file to open
// as the one argument.
#include <QApplication>
#include <QCommandLineParser>

#include <memory>

#include "dialogs.h"
#include "main_window.h"
#include "sim_model.h"
#include "translations.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  t16::SetApplicationIdentity();
  t16::InstallQtTranslations();
  QCoreApplication::setApplicationVersion(QStringLiteral(T16_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Конфигуратор прибора ТОРНАЛ-16"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Файл конфигурации (.t16) для открытия"));
  parser.process(app);

  // The simulator's model lives for the whole run, so the system configuration
  // survives closing the simulator and recompiling an unchanged program.
  auto model = std::make_unique<t16::sim::SimModel>();

  t16::SystemDialogs dialogs;
  t16::MainWindow window(dialogs);
  window.AttachSimulator(*model);
  window.show();
  const QStringList files = parser.positionalArguments();
  window.OpenAtStartUp(files.isEmpty() ? QString() : files.constFirst());
  return app.exec();
}
