#include "scan/names.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "scan/keywords.h"
#include "scan/tokens.h"

namespace corvane {

int emit_name(std::string_view token, char next, ByteSink& out) {
  if (token.empty() || is_keyword(token)) return 0;
  const bool definition = next == '{';
  out.put(definition ? '*' : ' ');
  out.write(token);
  out.put('\n');
  return definition ? 1 : 0;
}

int emit_names(const SourceText& source, ByteSink& out) {
  int defined = 0;
  for_each_name(source, [&](std::string_view token, std::size_t, bool definition) {
    out.put(definition ? '*' : ' ');
    out.write(token);
    out.put('\n');
    if (definition) ++defined;
  });
  return defined;
}

int NameFile::append(const SourceText& text, ByteSink& err) {
  if (file_ == nullptr) {
    file_ = FdSink::open_append(path_);
    if (file_ == nullptr) {
      report(err, {"can't create ", path_, "\n"});
      return kCantCreate;
    }
  }
  // A text whose lines don't all reach the disk (a full disk, a size limit) leaves none of
  // them: the part written could hold definition lines that the total does not count.
  const std::uint64_t size_before = file_->size();
  const int defined = emit_names(text, *file_);
  if (file_->flush()) return defined;
  file_->truncate(size_before);
  file_.reset();  // a failed sink stays failed; the next text opens the file again
  report(err, {"    can't write ", path_, "\n"});
  return kCantWrite;
}

int extract_names(const SourceText& text, const std::string& temp_path, ByteSink& err) {
  NameFile file(temp_path);
  return file.append(text, err);
}

}  // namespace corvane
