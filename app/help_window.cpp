#include "help_window.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace t16 {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(QStringLiteral("Справка: язык конфигурации Т16"));
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  QFile reference(QString::fromLatin1(kReferenceResource));
  if (reference.open(QIODevice::ReadOnly)) {
    browser_->setMarkdown(QString::fromUtf8(reference.readAll()));
  } else {
    browser_->setPlainText(QStringLiteral("Справочник по языку не входит в эту сборку программы."));
  }
  resize(820, 640);
}

}  // namespace t16
