#include "corvane_graph/lsp/site_text.h"

#include <algorithm>
#include <utility>

namespace corvane::lsp {
namespace {

bool identifier_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' ||
         b == '$' || b >= 0x80;
}

}  // namespace

SiteText::SiteText(std::string text) : text_(std::move(text)), index_(text_) {
  starts_.push_back(0);
  for (std::size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1)) {
    starts_.push_back(at + 1);
  }
}

Range SiteText::range_of(std::uint32_t line, std::uint32_t column, std::string_view name,
                         Encoding encoding) const {
  if (line == 0 || line > starts_.size()) {
    const Position end = index_.position_of(text_.size(), encoding);
    return {end, end};
  }
  const std::size_t start = starts_[line - 1];
  std::size_t stop = line < starts_.size() ? starts_[line] - 1 : text_.size();
  if (stop > start && text_[stop - 1] == '\r') --stop;
  const std::string_view row = std::string_view(text_).substr(start, stop - start);
  std::size_t at = 0;
  if (column > 0) {
    at = std::min<std::size_t>(column - 1, row.size());
  } else if (const std::size_t found = row.find(name); found != std::string_view::npos) {
    at = found;
  }
  std::size_t end = at;
  while (end < row.size() && identifier_byte(row[end])) ++end;
  if (end == at) end = std::min(row.size(), at + name.size());
  return {index_.position_of(start + at, encoding), index_.position_of(start + end, encoding)};
}

}  // namespace corvane::lsp
