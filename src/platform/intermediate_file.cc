// The parts of the intermediate file that are the same on every system: its moves and the
// bracket of an append. Creating, cutting back, reading and deleting it are the system's,
// in posix/intermediate_file.cc and win32/intermediate_file.cc.
#include "platform/intermediate_file.h"

#include <cassert>
#include <utility>

#include "platform/intermediate_appender.h"

namespace corvane {

IntermediateFile::IntermediateFile(std::string path, NativeHandle handle)
    : path_(std::move(path)), handle_(handle) {}

IntermediateFile::IntermediateFile(IntermediateFile&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::exchange(other.handle_, kNoHandle)),
      size_(std::exchange(other.size_, 0)),
      writer_(std::move(other.writer_)),
      delivered_before_(other.delivered_before_) {}

IntermediateFile& IntermediateFile::operator=(IntermediateFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, kNoHandle);
    size_ = std::exchange(other.size_, 0);
    writer_ = std::move(other.writer_);
    delivered_before_ = other.delivered_before_;
  }
  return *this;
}

IntermediateFile::~IntermediateFile() {
  release();
}

ByteSink& IntermediateFile::begin_append() {
  assert(handle_ != kNoHandle && "the file is held");
  // A failed sink stays failed: the next source gets a fresh one.
  if (writer_ == nullptr) writer_ = std::make_unique<Appender>(handle_);
  delivered_before_ = writer_->delivered();
  return *writer_;
}

AppendResult IntermediateFile::end_append() {
  const std::uint64_t size_before = size_;
  if (writer_->flush()) {
    size_ += writer_->delivered() - delivered_before_;
    return AppendResult::kWritten;
  }
  // A source whose lines don't all reach the disk (a full disk, a size limit, a quota)
  // leaves none of them: the part written could hold definition lines that the caller does
  // not count.
  writer_.reset();
  return cut_back(size_before);
}

}  // namespace corvane
