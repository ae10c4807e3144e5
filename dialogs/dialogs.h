// The one seam through which the application asks the user: message boxes,
// file dialogs and the font dialog. The application uses SystemDialogs; tests
// put answers in their place.
#pragma once

#include <optional>

#include <QFont>
#include <QString>

class QWidget;

namespace t16 {

enum class BoxIcon { None, Information, Warning, Stop, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
  QString caption;
  QString directory;  // initial folder; empty for the dialog's own choice
  QString fileName;   // proposed name
  QString filter;     // Qt filter list, ";;"-separated
  QString defaultSuffix;  // without the dot; added to a name typed without one
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual BoxAnswer Message(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon,
                            BoxButtons buttons) = 0;
  // An empty result means the user cancelled.
  virtual QString OpenFileName(QWidget* owner, const FileDialogRequest& request) = 0;
  // Confirms overwriting an existing file before it returns.
  virtual QString SaveFileName(QWidget* owner, const FileDialogRequest& request) = 0;
  // Screen fonts, no effects to choose; nullopt when cancelled.
  virtual std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) = 0;
  // One line of text, label above it, initial in it; nullopt when cancelled.
  virtual std::optional<QString> AskText(QWidget* owner, const QString& caption, const QString& label,
                                         const QString& initial) = 0;
};

// "Не удалось сохранить файл PATH.\nREASON", the path in the system's own
// separators: what every window says when a save fails.
QString SaveFailedText(const QString& path, const QString& reason);

class SystemDialogs : public Dialogs {
 public:
  BoxAnswer Message(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon,
                    BoxButtons buttons) override;
  QString OpenFileName(QWidget* owner, const FileDialogRequest& request) override;
  QString SaveFileName(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) override;
  std::optional<QString> AskText(QWidget* owner, const QString& caption, const QString& label,
                                 const QString& initial) override;
};

}  // namespace t16
