/*
 * Writes and reads the saved index: a fixed header, then a head part, a facts part and a graph
 * part. The header holds each part's length and checksum and ends with a checksum of its own.
 * Reading goes in stages, so that a run pays only for what it needs: IndexHead::read checks the
 * header and decodes the head, while read_facts and read_graph each verify and decode their part
 * when asked. An IndexHead keeps views of the bytes it was given, which must outlive it;
 * decode_index runs all stages and returns an index that stands alone. SavedFacts then tells which
 * input files still match their saved entry.
 */
#include "corvane_graph/workspace/saved_index.h"

#include "corvane_graph/workspace/digest.h"
#include "corvane_graph/workspace/saved_graph.h"
#include "pipeline/run_in_order.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace corvane {
namespace {

constexpr std::string_view kMagic{"CVGINDEX", 8};
// Readers accept this number alone. Raise it whenever the layout of a part changes, since
// checksums would still match on an older file and its fields would be read as something else.
constexpr std::uint32_t kFormat = 3;

// Numbers are written lowest byte first by shifting, whatever the machine's own order: 0x0102 as a
// u32 gives 02 01 00 00. Texts and lists carry their count in front, so that the reader knows
// where they end.
class Encoder {
 public:
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFFU);
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFFU);
  }
  void u8(std::uint8_t v) { out_ += static_cast<char>(v); }
  void text(std::string_view s) {
    u64(s.size());
    out_ += s;
  }
  // No length is written, so the reader must know the size beforehand, as it does for the magic.
  void raw(std::string_view s) { out_ += s; }
  void texts(const std::vector<std::string>& all) {
    u64(all.size());
    for (const std::string& s : all) text(s);
  }
  void pairs(const std::vector<std::pair<std::string, std::string>>& all) {
    u64(all.size());
    for (const auto& [first, second] : all) {
      text(first);
      text(second);
    }
  }
  [[nodiscard]] std::string& out() { return out_; }

 private:
  std::string out_;
};

// Reads what Encoder wrote; a read past the end throws Truncated.
struct Truncated {};
// Consumes its view from the front, so calls must come in the order of the Encoder's. Truncated
// also serves for values that do not fit together; the reading methods of IndexHead catch it and
// turn it into a reason.
class Decoder {
 public:
  explicit Decoder(std::string_view in) : in_(in) {}
  std::uint64_t u64() {
    const std::string_view b = take(8);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
      v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    return v;
  }
  std::uint32_t u32() {
    const std::string_view b = take(4);
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
  std::string text() { return std::string(take(count(1))); }
  // Returns a count of items of at least `item_bytes` each, no more than what is left can hold.
  std::size_t count(std::size_t item_bytes) {
    const std::uint64_t n = u64();
    // Dividing what is left avoids the overflow that multiplying a huge n could cause. With 40
    // bytes left and items of 13, a count of 3 passes and 4 is refused, before a caller sizes a
    // vector by it.
    if (n > in_.size() / item_bytes) throw Truncated{};
    return static_cast<std::size_t>(n);
  }
  std::string_view take(std::size_t n) {
    if (n > in_.size()) throw Truncated{};
    const std::string_view part = in_.substr(0, n);
    in_.remove_prefix(n);
    return part;
  }
  [[nodiscard]] bool done() const { return in_.empty(); }

 private:
  std::string_view in_;
};

void put_includes(Encoder& e, const std::vector<IncludeDirective>& includes) {
  e.u64(includes.size());
  for (const IncludeDirective& i : includes) {
    e.text(i.path);
    e.u8(i.angled ? 1 : 0);
    e.u32(i.line);
  }
}

std::vector<IncludeDirective> get_includes(Decoder& d) {
  // The smallest directive takes 13 bytes: 8 for the length of an empty path, 1 for angled and 4
  // for the line.
  std::vector<IncludeDirective> includes(d.count(13));
  for (IncludeDirective& i : includes) {
    i.path = d.text();
    i.angled = d.u8() != 0;
    i.line = d.u32();
  }
  return includes;
}

// Fields carry no tags, so get_facts must read them in exactly this order and width, and the item
// sizes it passes to count must follow any change made here.
void put_facts(Encoder& e, const ScannedFile& f) {
  e.u32(f.disk_lines);
  e.text(f.bytes);
  e.u64(f.names.size());
  for (const ScannedFile::Name& n : f.names) {
    e.u32(n.offset);
    e.u32(n.length);
    e.u32(n.line);
    e.u32(n.distinct);
    e.u32(n.end_or_column);
    e.u32(n.column);
    e.u32(n.via);
    e.u8(static_cast<std::uint8_t>(n.kind));
    // Six flags share one byte: a conditional definition, for instance, is 1 + 4 = 5.
    e.u8(static_cast<std::uint8_t>((n.definition ? 1U : 0U) | (n.is_static ? 2U : 0U) |
                                   (n.conditional ? 4U : 0U) | (n.left_out ? 8U : 0U) |
                                   (n.file_scope ? 16U : 0U) | (n.unexpanded ? 32U : 0U)));
  }
  e.u64(f.hashes.size());
  for (const std::size_t h : f.hashes) e.u64(h);
  e.u64(f.macros.size());
  for (const ScannedFile::Macro& m : f.macros) {
    e.u32(m.distinct);
    e.u32(m.line);
    e.u8(m.function_like ? 1 : 0);
    e.u32(m.offset);
    e.u32(m.length);
  }
  e.u64(f.declared.size());
  for (const std::uint32_t d : f.declared) e.u32(d);
  put_includes(e, f.includes);
  e.u32(f.unexpanded);
  e.u32(f.unexpanded_line);
  e.text(f.unexpanded_macro);
}

ScannedFile get_facts(Decoder& d) {
  ScannedFile f;
  f.disk_lines = d.u32();
  f.bytes = d.text();
  // A name takes 30 bytes: seven u32 fields, the kind and the flags.
  f.names.resize(d.count(30));
  for (ScannedFile::Name& n : f.names) {
    n.offset = d.u32();
    n.length = d.u32();
    n.line = d.u32();
    n.distinct = d.u32();
    n.end_or_column = d.u32();
    n.column = d.u32();
    n.via = d.u32();
    const std::uint8_t kind = d.u8();
    // Checked before the cast, with kReference taken as the highest kind. A kind added after it
    // would be refused until this bound moves.
    if (kind > static_cast<std::uint8_t>(CallKind::kReference)) throw Truncated{};
    n.kind = static_cast<CallKind>(kind);
    const std::uint8_t flags = d.u8();
    n.definition = (flags & 1U) != 0;
    n.is_static = (flags & 2U) != 0;
    n.conditional = (flags & 4U) != 0;
    n.left_out = (flags & 8U) != 0;
    n.file_scope = (flags & 16U) != 0;
    n.unexpanded = (flags & 32U) != 0;
  }
  f.hashes.resize(d.count(8));
  for (std::size_t& h : f.hashes) h = static_cast<std::size_t>(d.u64());
  // Four u32 fields and one byte make 17.
  f.macros.resize(d.count(17));
  for (ScannedFile::Macro& m : f.macros) {
    m.distinct = d.u32();
    m.line = d.u32();
    m.function_like = d.u8() != 0;
    m.offset = d.u32();
    m.length = d.u32();
  }
  f.declared.resize(d.count(4));
  for (std::uint32_t& x : f.declared) x = d.u32();
  f.includes = get_includes(d);
  f.unexpanded = d.u32();
  f.unexpanded_line = d.u32();
  f.unexpanded_macro = d.text();
  // Every place must lie in the file's own bytes, and every index among its names.
  for (const ScannedFile::Name& n : f.names) {
    // The offset is tested first so that the subtraction cannot wrap. With 10 bytes, offset 8 and
    // length 3 are refused because only 2 remain. Unlike distinct, via may equal the number of
    // hashes.
    if (n.offset > f.bytes.size() || n.length > f.bytes.size() - n.offset ||
        n.distinct >= f.hashes.size() || n.via > f.hashes.size())
      throw Truncated{};
  }
  for (const ScannedFile::Macro& m : f.macros) {
    if (m.distinct >= f.hashes.size()) throw Truncated{};
  }
  for (const std::uint32_t x : f.declared) {
    if (x >= f.hashes.size()) throw Truncated{};
  }
  return f;
}

}  // namespace

// Encodes the version and the settings into one buffer and digests it, so that a change in them
// shows as another number. Order counts too: the same include directories in another order give
// another fingerprint.
std::uint64_t settings_fingerprint(const ReadSettings& settings, std::string_view version) {
  Encoder e;
  e.text(version);
  e.u8(settings.scan == ScanMode::kC ? 0 : 1);
  e.u8(settings.c_switch ? 1 : 0);
  e.u8(settings.expand ? 1 : 0);
  e.pairs(settings.defines);
  e.texts(settings.undefines);
  e.pairs(settings.definers);
  e.texts(settings.include_dirs);
  e.texts(settings.includes);
  e.texts(settings.undefined_prefixes);
  for (const UnitSettings& unit : settings.units) {
    e.text(unit.path);
    // A macro with a value becomes one text, such as N=1, and one without a value its bare name,
    // so that N with an empty value (N=) stays distinct from N with none.
    std::vector<std::string> macros;
    for (const auto& [name, value] : unit.macros)
      macros.push_back(value ? name + "=" + *value : name);
    e.texts(macros);
    e.texts(unit.includes);
  }
  return digest_bytes(e.out());
}

// Wraps each file in a view that points at its facts instead of copying them, and hands a null
// pointer on when there is no graph.
std::string encode_index(const SavedIndex& index) {
  std::vector<SavedFileView> files;
  files.reserve(index.files.size());
  for (const SavedFile& f : index.files) {
    files.push_back({f.path, f.size, f.modified, f.skipped, f.directives, f.content, &f.facts});
  }
  return encode_index(index.settings, files, index.includes, index.graph_key,
                      index.graph ? &*index.graph : nullptr);
}

namespace {

// The parts' lengths and checksums, after the magic and the version; and their checksum.
constexpr std::size_t kHeaderBytes = kMagic.size() + 4 + std::size_t{6} * 8 + 8;

}  // namespace

// The parts are encoded before the header, which needs their lengths and checksums. The graph
// comes last because its alignment depends on the size of all that precedes it.
std::string encode_index(std::uint64_t settings, std::span<const SavedFileView> files,
                         const std::vector<std::vector<IncludeDirective>>& includes,
                         std::uint64_t graph_key, const CallGraph* graph) {
  Encoder head;
  head.u64(settings);
  head.u64(graph_key);
  head.u64(files.size());
  for (const SavedFileView& f : files) {
    head.text(f.path);
    head.u64(f.size);
    head.u64(f.modified);
    head.text(f.skipped);
    head.u64(f.directives);
    head.u64(f.content);
    // What a warning of the reading says, for a run that reads no facts.
    head.u32(f.facts->unexpanded);
    head.u32(f.facts->unexpanded_line);
    head.text(f.facts->unexpanded_macro);
  }
  head.u64(includes.size());
  for (const std::vector<IncludeDirective>& i : includes) put_includes(head, i);

  Encoder facts;
  for (const SavedFileView& f : files) put_facts(facts, *f.facts);
  std::string graph_bytes;
  if (graph != nullptr) {
    // The base must equal the graph's final place in the file. The header takes 8 + 4 + 48 + 8 =
    // 68 bytes, so a head of 100 and facts of 32 put the graph at 200. Anything new written before
    // it has to be added here.
    encode_graph(*graph, kHeaderBytes + head.out().size() + facts.out().size(), graph_bytes);
  }

  Encoder e;
  e.raw(kMagic);
  e.u32(kFormat);
  // Without a graph its part has length 0, which is how read_graph later knows that none was
  // saved.
  for (const std::string_view part : {std::string_view(head.out()), std::string_view(facts.out()),
                                      std::string_view(graph_bytes)}) {
    e.u64(part.size());
    e.u64(digest_words(part));
  }
  // Covers everything written so far, that is the header's first 60 bytes; the reader digests the
  // same stretch.
  e.u64(digest_bytes(e.out()));
  std::string out = std::move(e.out());
  out.reserve(out.size() + head.out().size() + facts.out().size() + graph_bytes.size());
  out += head.out();
  out += facts.out();
  out += graph_bytes;
  return out;
}

// The format is checked before the length and the checksum, so that an index of another version is
// reported as that and not as corrupt. Of the three parts only the head is digested and decoded
// here; for the others it is enough that their lengths fit.
std::optional<IndexHead> IndexHead::read(std::string_view bytes, std::string& why) {
  // The header is decoded outside the try block below, so this size check and the one against
  // kHeaderBytes must come before the reads they cover, or Truncated would escape.
  if (bytes.size() < kMagic.size() + 4 || bytes.substr(0, kMagic.size()) != kMagic) {
    why = "not an index of corvane-graph";
    return std::nullopt;
  }
  Decoder header(bytes.substr(kMagic.size()));
  if (const std::uint32_t format = header.u32(); format != kFormat) {
    why = "an index of another version (" + std::to_string(format) + ")";
    return std::nullopt;
  }
  if (bytes.size() < kHeaderBytes) {
    why = "truncated";
    return std::nullopt;
  }
  std::uint64_t lengths[3];
  std::uint64_t sums[3];
  for (int i = 0; i < 3; ++i) {
    lengths[i] = header.u64();
    sums[i] = header.u64();
  }
  if (header.u64() != digest_bytes(bytes.substr(0, kHeaderBytes - 8))) {
    why = "corrupt (its checksum does not match)";
    return std::nullopt;
  }
  std::string_view rest = bytes.substr(kHeaderBytes);
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    // Compared as 64-bit numbers before the narrowing cast, and against what remains after the
    // earlier parts, so no sum of lengths can overflow.
    if (lengths[i] > rest.size()) {
      why = "truncated";
      return std::nullopt;
    }
    parts[i] = rest.substr(0, static_cast<std::size_t>(lengths[i]));
    rest.remove_prefix(parts[i].size());
  }
  // The three parts must fill the file exactly; bytes left over are refused like a bad checksum.
  if (!rest.empty() || digest_words(parts[0]) != sums[0]) {
    why = "corrupt or truncated (its checksum does not match)";
    return std::nullopt;
  }
  IndexHead head;
  head.facts_ = {parts[1], sums[1]};
  head.graph_ = {parts[2], sums[2]};
  try {
    Decoder d(parts[0]);
    SavedIndex& index = head.index_;
    index.settings = d.u64();
    index.graph_key = d.u64();
    // A file's entry takes at least 64 bytes: seven 8-byte numbers or text lengths, and two u32
    // fields.
    index.files.resize(d.count(64));
    for (SavedFile& f : index.files) {
      f.path = d.text();
      f.size = d.u64();
      f.modified = d.u64();
      f.skipped = d.text();
      f.directives = d.u64();
      f.content = d.u64();
      f.facts.unexpanded = d.u32();
      f.facts.unexpanded_line = d.u32();
      f.facts.unexpanded_macro = d.text();
    }
    index.includes.resize(d.count(8));
    for (std::vector<IncludeDirective>& includes : index.includes) includes = get_includes(d);
    // Bytes left over under a matching checksum mean that writer and reader disagree about the
    // layout.
    if (!d.done()) throw Truncated{};
  } catch (const Truncated&) {
    why = "corrupt (its parts do not fit together)";
    return std::nullopt;
  }
  return head;
}

// Facts are matched to files by position alone, in the order the head lists them. They replace the
// few fields that read had filled in. If decoding fails midway, the files before that point
// already hold their facts, so the index should not be used after a false.
bool IndexHead::read_facts(std::string& why) {
  if (digest_words(facts_.bytes) != facts_.sum) {
    why = "corrupt or truncated (its checksum does not match)";
    return false;
  }
  try {
    Decoder d(facts_.bytes);
    for (SavedFile& f : index_.files) f.facts = get_facts(d);
    if (!d.done()) throw Truncated{};
  } catch (const Truncated&) {
    why = "corrupt (its parts do not fit together)";
    return false;
  }
  return true;
}

// Goes through the part twice: first to check its digest, then in decode_graph, which checks that
// the numbers fit. The graph is read in place, so the bytes must outlive it unless own_columns is
// called.
bool IndexHead::read_graph(std::string& why, const ReadThrough& read_through, std::size_t threads) {
  if (graph_.bytes.empty()) {
    why = "no graph";
    return false;
  }
  // The stretches are digested on `threads` workers, each piece given back once digested, so
  // that little of the part stays resident.
  const std::string_view bytes = graph_.bytes;
  // The sum starts from the total size and takes in one digest per stretch. It has to come out as
  // the digest_words that encode_index stored for the whole part.
  std::uint64_t sum = digest_words_start(bytes.size());
  // Twice as many items as threads, so 4 threads get a window of 8, and 0 or 1 thread a window of
  // 2.
  const pipeline::Window window{.threads = threads <= 1 ? 0 : threads,
                                .items = 2 * std::max<std::size_t>(threads, 1)};
  // The second callback updates the sum without a lock and depends on being given the digests one
  // at a time, in stretch order.
  pipeline::run_in_order(
      digest_stretches(bytes.size()), window,
      [&](std::size_t i, pipeline::JobContext&) {
        // The start is capped at the size because substr throws when it begins past the end; the
        // last stretch is simply shorter.
        const std::string_view stretch =
            bytes.substr(std::min(bytes.size(), i * kDigestStretch), kDigestStretch);
        return digest_stretch(stretch, [&](std::string_view piece) {
          // An empty std::function would throw when called, and decode_index passes none.
          if (read_through) read_through(piece);
        });
      },
      [&](std::size_t, std::uint64_t digest) { sum = digest_words_add(sum, digest); });
  if (sum != graph_.sum) {
    why = "corrupt or truncated (its checksum does not match)";
    return false;
  }
  index_.graph = decode_graph(graph_.bytes, why, read_through, threads);
  return index_.graph.has_value();
}

// On failure the reason is set and the index is left as it was constructed. A file without a graph
// is still a success.
DecodedIndex decode_index(std::string_view bytes) {
  DecodedIndex decoded;
  std::optional<IndexHead> head = IndexHead::read(bytes, decoded.why);
  if (!head || !head->read_facts(decoded.why)) return decoded;
  if (head->has_graph()) {
    if (!head->read_graph(decoded.why)) return decoded;
    // Copies the arrays out while the caller's bytes are still there, so that the result can
    // outlive them.
    own_columns(*head->index().graph);
  }
  decoded.index = std::move(head->index());
  return decoded;
}

// The map points into index.files, so the index must outlive this object and its file list must
// not be resized or replaced.
SavedFacts::SavedFacts(const SavedIndex& index) {
  by_path_.reserve(index.files.size());
  for (const SavedFile& f : index.files) by_path_.emplace(f.path, &f);
}

const SavedFile* SavedFacts::find(const std::string& path) const {
  const auto it = by_path_.find(path);
  return it == by_path_.end() ? nullptr : it->second;
}

// Trusts size and modification time together. A modification time of 0 never matches, and neither
// does an entry that was skipped, so the caller gets null for both.
const SavedFile* SavedFacts::unchanged(const InputPath& input) const {
  const SavedFile* f = find(input.path);
  if (f == nullptr || !f->skipped.empty() || input.modified == 0) return nullptr;
  return f->size == input.size && f->modified == input.modified ? f : nullptr;
}

// Falls back on the content digest when the time differs: a file of 120 bytes saved again with the
// same text still matches. A content of 0 never matches.
const SavedFile* SavedFacts::unchanged(const InputPath& input, std::uint64_t content) const {
  if (const SavedFile* f = unchanged(input)) return f;
  const SavedFile* f = find(input.path);
  // These tests are repeated because the null from the first overload does not say which of its
  // conditions failed.
  if (f == nullptr || !f->skipped.empty() || content == 0) return nullptr;
  return f->size == input.size && f->content == content ? f : nullptr;
}

}  // namespace corvane
