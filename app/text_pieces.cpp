#include "app/text_pieces.h"

#include <QTextCursor>
#include <QTextDocument>

namespace t16 {

DocumentText::DocumentText(QTextDocument* document, QObject* parent) : QObject(parent), document_(document) {
  Rebuild();
  connect(document_, &QTextDocument::contentsChange, this, &DocumentText::Changed);
}

QString Joined(const TextPieces& pieces) {
  QString text;
  qsizetype size = 0;
  for (const auto& piece : pieces) size += piece->size();
  text.reserve(size);
  for (const auto& piece : pieces) text += *piece;
  return text;
}

void DocumentText::Append(const QString& text, TextPieces& into) const {
  for (qsizetype at = 0; at < text.size(); at += kPieceChars) {
    into.push_back(std::make_shared<const QString>(text.mid(at, kPieceChars)));
  }
}

void DocumentText::Rebuild() {
  pieces_.clear();
  const QString text = document_->toRawText();
  Append(text, pieces_);
  size_ = text.size();
}

// The pieces the change touches are made again from what stays of them and
// the text added; the others are kept as they are, shared with any copy a
// check holds.
void DocumentText::Changed(int position, int removed, int added) {
  const qsizetype newSize = document_->characterCount() - 1;
  // A change that reaches the last block counts its separator, which the raw
  // text does not hold, as removed and added again.
  if (const qsizetype over = position + removed - size_; over > 0 && over <= added) {
    removed -= static_cast<int>(over);
    added -= static_cast<int>(over);
  }
  if (position < 0 || removed < 0 || position + removed > size_ || size_ - removed + added != newSize) {
    Rebuild();
    return;
  }
  qsizetype first = 0;
  qsizetype start = 0;  // where piece first begins
  while (first < static_cast<qsizetype>(pieces_.size()) && start + pieces_[first]->size() < position) {
    start += pieces_[first]->size();
    ++first;
  }
  qsizetype last = first;  // one past the last piece touched
  qsizetype end = start;
  while (last < static_cast<qsizetype>(pieces_.size()) && end < position + removed) end += pieces_[last++]->size();
  if (last == first && last < static_cast<qsizetype>(pieces_.size())) end += pieces_[last++]->size();

  QString middle;
  for (qsizetype i = first; i < last; ++i) middle += *pieces_[i];
  QTextCursor inserted(document_);
  inserted.setPosition(position);
  inserted.setPosition(position + added, QTextCursor::KeepAnchor);
  middle.replace(position - start, removed, inserted.selectedText());

  TextPieces remade;
  if (middle.size() <= 2 * kPieceChars) {
    if (!middle.isEmpty()) remade.push_back(std::make_shared<const QString>(std::move(middle)));
  } else {
    Append(middle, remade);
  }
  pieces_.erase(pieces_.begin() + first, pieces_.begin() + last);
  pieces_.insert(pieces_.begin() + first, remade.begin(), remade.end());
  size_ = newSize;
}

}  // namespace t16
