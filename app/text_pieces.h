// The editor's text kept in pieces that are never changed once made: an edit
// replaces the few pieces it touches, so a copy of the whole text for a check
// is a list of shared pieces, taken on the window's thread at no cost that
// grows with the text, and converted on the worker.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QTextDocument;

namespace t16 {

using TextPieces = std::vector<std::shared_ptr<const QString>>;

// Follows one editor's document from its contentsChange signal (which a
// document sends only once it is laid out, as an editor's is); the pieces
// joined are its raw text (blocks separated by U+2029).
class DocumentText : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kPieceChars = 16 * 1024;  // a piece grows to twice this before it is split

  explicit DocumentText(QTextDocument* document, QObject* parent = nullptr);

  const TextPieces& pieces() const { return pieces_; }

 private:
  void Changed(int position, int removed, int added);
  void Rebuild();
  void Append(const QString& text, TextPieces& into) const;

  QTextDocument* document_;
  TextPieces pieces_;
  qsizetype size_ = 0;
};

QString Joined(const TextPieces& pieces);

}  // namespace t16
