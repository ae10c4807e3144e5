// t16-configurator: the desktop application. The shell hands a file to open
// as the one argument.
#include <QApplication>
#include <QCommandLineParser>

#include "dialogs.h"
#include "driver.h"
#include "main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  t16::SetApplicationIdentity();
  QCoreApplication::setApplicationVersion(QStringLiteral(T16_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Конфигуратор прибора ТОРНАЛ-16"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Файл конфигурации (.t16) для открытия"));
  parser.process(app);

  t16::SystemDialogs dialogs;
  t16::MainWindow window(dialogs, t16::DefaultCompileStages());
  window.show();
  const QStringList files = parser.positionalArguments();
  window.OpenAtStartUp(files.isEmpty() ? QString() : files.constFirst());
  return app.exec();
}
