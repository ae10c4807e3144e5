/*
 * Turns the editor's text into bytes, compiles them on a pool of one thread and brings the
 * analysis back by a queued call. TextChanged restarts the pause timer, the timer or CheckNow
 * calls Start, and Start's worker posts Finished to this object's thread. The worker carries a
 * copy of generation_, and Finished publishes an analysis only if that number is still the current
 * one.
 */
#include "app/live_check.h"

#include <utility>

#include "image/cp1251.h"

namespace t16 {

namespace {

void AppendCheckedBytes(const QString& text, std::string& bytes) {
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    if (unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator) {
      bytes += '\n';
    } else {
      // Exactly one byte per UTF-16 unit: a character made of a surrogate pair gives two '?', so
      // the columns after it still agree with the editor's.
      bytes += static_cast<char>(EncodeCp1251(unit).value_or('?'));
    }
  }
}

}  // namespace

std::string CheckedBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  AppendCheckedBytes(text, bytes);
  return bytes;
}

std::string CheckedBytes(const TextPieces& pieces) {
  std::string bytes;
  std::size_t size = 0;
  for (const auto& piece : pieces) size += static_cast<std::size_t>(piece->size());
  bytes.reserve(size);
  for (const auto& piece : pieces) AppendCheckedBytes(*piece, bytes);
  return bytes;
}

LiveCheck::LiveCheck(std::function<Snapshot()> snapshot, QObject* parent)
    : QObject(parent), snapshot_(std::move(snapshot)) {
  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  connect(&pause_, &QTimer::timeout, this, [this] { Start(0); });
  pool_.setMaxThreadCount(1);  // checks one after another; a stale one is dropped when done
}

// The worker hands this to invokeMethod, so the object has to outlive the job.
LiveCheck::~LiveCheck() { pool_.waitForDone(); }

void LiveCheck::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    pause_.stop();
    ++generation_;  // whatever is under way is dropped
    current_.reset();
    emit checked(nullptr, 0);
  } else {
    TextChanged();
  }
}

void LiveCheck::TextChanged() {
  ++generation_;
  current_.reset();
  if (enabled_) pause_.start();
}

void LiveCheck::CheckNow(int purpose) {
  pause_.stop();
  Start(purpose);
}

void LiveCheck::Start(int purpose) {
  const int generation = generation_;
  Snapshot snapshot = snapshot_();
  pool_.start([this, generation, purpose, snapshot = std::move(snapshot)] {
    knowledge::Documents documents;
    documents.Set(snapshot.path, CheckedBytes(snapshot.text));
    auto analysis = std::make_shared<const knowledge::Analysis>(knowledge::Analyze(documents, snapshot.path));
    // Back on the window's thread; dropped unseen if this object is gone by then.
    QMetaObject::invokeMethod(
        this, [this, analysis, generation, purpose] { Finished(analysis, generation, purpose); }, Qt::QueuedConnection);
  });
}

void LiveCheck::Finished(std::shared_ptr<const knowledge::Analysis> analysis, int generation, int purpose) {
  if (generation != generation_) return;  // the text has moved on
  // An analysis from the pause that arrives while checks are off is dropped, but one asked for
  // with a nonzero purpose still gets through.
  if (!enabled_ && purpose == 0) return;
  current_ = analysis;
  emit checked(std::move(analysis), purpose);
}

}  // namespace t16
