/*
 * Turns a CallGraph into one run of bytes and back, with its large arrays laid out so that they
 * can be used where they lie. encode_graph writes through Out and decode_graph reads through In,
 * in the same order and without tags, so a change to one needs the matching change in the other.
 * Decoding checks counts, ids and ranges as it goes; a misfit throws Unfit, which ends the
 * decoding with a reason in `why`. A decoded graph can point into the bytes it came from, so they
 * must stay in place as long as its columns view them.
 */
#include "corvane_graph/workspace/saved_graph.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "pipeline/run_in_order.h"

namespace corvane {
namespace {

// The first number of the form, as this machine writes it: another machine's order reads it
// reversed.
constexpr std::uint32_t kOrderMark = 0x01020304U;
// A little-endian machine writes the mark as 04 03 02 01, which a big-endian one reads as
// 0x04030201.
constexpr std::uint32_t kOtherOrder = 0x04030201U;
// Arrays in place start at multiples of this in the file, so it must be no less than the alignment
// of any item type stored that way.
constexpr std::size_t kAlign = 8;

// The items are saved as their own bytes and used again as objects without being rebuilt, and
// offsetof needs the standard layout.
static_assert(std::is_trivially_copyable_v<Function> && std::is_standard_layout_v<Function>);
static_assert(std::is_trivially_copyable_v<Callee> && std::is_standard_layout_v<Callee>);
static_assert(alignof(Function) <= kAlign && alignof(Callee) <= kAlign);
// encode_graph fills a slot as two 4-byte halves, id then tag; at 8 bytes there is no padding left
// over to clear.
static_assert(std::is_trivially_copyable_v<NameTable::Slot> && sizeof(NameTable::Slot) == 8);

// The bytes of `item` with its padding zero, as the form keeps it.
template <typename T, typename Fields>
void image(const T& item, char* out, Fields fields) {
  // Copying the whole struct would bring along whatever its padding held; cleared first, equal
  // items give equal bytes.
  std::memset(out, 0, sizeof(T));
  fields([&](std::size_t offset,
             const auto& field) { std::memcpy(out + offset, &field, sizeof field); },
         item);
}

// A field added to Function has to be added here too: one left out is saved as zero, and decoding
// takes the struct as it stands without noticing.
void function_fields(const auto& put, const Function& fn) {
  put(offsetof(Function, name), fn.name);
  put(offsetof(Function, file), fn.file);
  put(offsetof(Function, line), fn.line);
  put(offsetof(Function, column), fn.column);
  put(offsetof(Function, end_line), fn.end_line);
  put(offsetof(Function, callees_begin), fn.callees_begin);
  put(offsetof(Function, callees_end), fn.callees_end);
  put(offsetof(Function, is_static), fn.is_static);
  put(offsetof(Function, conditional), fn.conditional);
  put(offsetof(Function, via), fn.via);
  put(offsetof(Function, left_out), fn.left_out);
}

void callee_fields(const auto& put, const Callee& c) {
  put(offsetof(Callee, name), c.name);
  put(offsetof(Callee, target), c.target);
  put(offsetof(Callee, undefined), c.undefined);
  put(offsetof(Callee, lines_begin), c.lines_begin);
  put(offsetof(Callee, lines_end), c.lines_end);
  put(offsetof(Callee, candidates_begin), c.candidates_begin);
  put(offsetof(Callee, candidates_end), c.candidates_end);
  put(offsetof(Callee, kind), c.kind);
}

// Appends to a string that may already hold other data. Numbers go out in this machine's byte
// order, which is why the form begins with kOrderMark.
class Out {
 public:
  // `base` is the place in the file of the next byte written. With base 100 and 40 bytes already
  // in `out`, base_ is 60, and 5 bytes later base_ + out_.size() gives 105. If the subtraction
  // wraps, the later addition wraps back.
  Out(std::string& out, std::size_t base) : out_(out), base_(base - out.size()) {}
  void u32(std::uint32_t v) { out_.append(reinterpret_cast<const char*>(&v), 4); }  // NOLINT
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out_ += s;
  }
  // A column of `n` numbers, `get(i)` the i-th.
  template <typename Get>
  void column(std::size_t n, Get get) {
    // The pointer is taken after the resize, which may move the buffer. The numbers are copied in
    // by memcpy because a text before them can leave the position unaligned.
    const std::size_t at = out_.size();
    out_.resize(at + 4 * n);
    char* p = out_.data() + at;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
      const auto v = static_cast<std::uint32_t>(get(i));
      std::memcpy(p, &v, 4);
    }
  }
  void u32s(const std::vector<std::uint32_t>& all) {
    u32(static_cast<std::uint32_t>(all.size()));
    column(all.size(), [&](std::size_t i) { return all[i]; });
  }
  // An array read in place: its count, the padding that aligns it, its items' bytes.
  template <typename T, typename Image>
  void in_place(std::span<const T> all, Image make) {
    u32(static_cast<std::uint32_t>(all.size()));
    // The 1 counts the pad byte itself. At position 21, (21 + 1) % 8 is 6, so pad is 2: the pad
    // byte goes at 21, zeros at 22 and 23, and the items start at 24. The outer remainder turns a
    // pad of 8 into 0.
    const auto pad =
        static_cast<std::uint8_t>((kAlign - (base_ + out_.size() + 1) % kAlign) % kAlign);
    out_ += static_cast<char>(pad);
    out_.append(pad, '\0');
    const std::size_t at = out_.size();
    out_.resize(at + sizeof(T) * all.size());
    for (std::size_t i = 0; i < all.size(); ++i) make(all[i], out_.data() + at + i * sizeof(T));
  }
  template <typename T, typename Image>
  void in_place(const Column<T>& all, Image make) {
    in_place(all.all(), make);
  }
  // For items without padding, whose own bytes can serve as the image; a struct with padding needs
  // an image function that clears it.
  template <typename T>
  void in_place(std::span<const T> all) {
    in_place(all, [](const T& v, char* p) { std::memcpy(p, &v, sizeof(T)); });
  }
  template <typename T>
  void in_place(const Column<T>& all) {
    in_place(all.all());
  }

 private:
  std::string& out_;
  std::size_t base_;  // where out_'s first byte stands in the file
};

// Thrown when the bytes cannot be a graph. It is caught in In::in_place, for a block of items, and
// in decode_graph, so callers of decode_graph see only the empty result.
struct Unfit {};

void fits(bool holds) {
  if (!holds) throw Unfit{};
}

// Reads from the front of in_, which shrinks with each read. Every read goes through take, so a
// length that runs past the end throws before any byte is touched. It keeps a reference to
// read_through, which must outlive it.
class In {
 public:
  In(std::string_view in, const ReadThrough& read_through, std::size_t threads)
      : in_(in), read_through_(read_through), threads_(threads) {}
  std::uint32_t u32() {
    std::uint32_t v = 0;
    std::memcpy(&v, take(4).data(), 4);
    return v;
  }
  std::string_view text() { return take(u32()); }
  // Returns a count of items of `item_bytes` each that what is left can hold.
  std::size_t count(std::size_t item_bytes) {
    const std::uint32_t n = u32();
    // Tested before the caller sizes anything by the count, so a wild number cannot ask for a huge
    // allocation. With 100 bytes left and items of 20, at most 5 pass; dividing also avoids a
    // product that could overflow.
    fits(n <= in_.size() / item_bytes);
    return n;
  }
  // Reads no count of its own: the caller must already have sized its array to `n` from a count
  // that was checked.
  template <typename Put>
  void column(std::size_t n, Put put) {
    const char* p = take(4 * n).data();
    for (std::size_t i = 0; i < n; ++i, p += 4) {
      std::uint32_t v = 0;
      std::memcpy(&v, p, 4);
      put(i, v);
    }
  }
  void u32s(std::vector<std::uint32_t>& all) {
    all.resize(count(4));
    const std::string_view bytes = take(4 * all.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!all.empty()) std::memcpy(all.data(), bytes.data(), bytes.size());
  }
  // An array read in place, after `check(bytes of item i, i)` holds for each of its items;
  // copied out when it does not stand aligned.
  template <typename T, typename Check>
  Column<T> in_place(Check check) {
    const std::size_t n = count(sizeof(T));
    // The padding is skipped as written, not worked out again, so decoding needs no knowledge of
    // where the bytes stood in the file. The cast keeps the length from being negative where char
    // is signed.
    take(static_cast<std::uint8_t>(take(1)[0]));
    const std::string_view bytes = take(n * sizeof(T));
    // A large array is checked a block at a time on the workers, each block given back once
    // checked.
    constexpr std::size_t kBlock = std::size_t{1} << 18;  // items
    // Rounded up: 300000 items make two blocks, of 262144 and 37856. No items make no blocks, and
    // `fit` stays true.
    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    // Turns a failed check into false, so that no Unfit has to cross run_in_order; the answers are
    // joined in `fit` and thrown on afterwards. Since blocks may be checked at the same time,
    // `check` must only read what it shares.
    const auto check_block = [&](std::size_t b) {
      const std::size_t end = std::min(n, (b + 1) * kBlock);
      try {
        for (std::size_t i = b * kBlock; i < end; ++i) check(bytes.data() + i * sizeof(T), i);
      } catch (const Unfit&) {
        return false;
      }
      // Called only for a block that passed, and possibly from several threads at once. The
      // returned column still views these bytes, so the callback may let go of them only in a way
      // that leaves them readable.
      if (read_through_) {
        read_through_(bytes.substr(b * kBlock * sizeof(T), (end - b * kBlock) * sizeof(T)));
      }
      return true;
    };
    bool fit = true;
    // With one thread or a single block no workers are asked for; the window holds at least 2
    // items even when `threads` is 0.
    const pipeline::Window window{.threads = threads_ <= 1 || blocks <= 1 ? 0 : threads_,
                                  .items = 2 * std::max<std::size_t>(threads_, 1)};
    pipeline::run_in_order(
        blocks, window, [&](std::size_t b, pipeline::JobContext&) { return check_block(b); },
        [&](std::size_t, bool block_fits) { fit = fit && block_fits; });
    fits(fit);
    // Out aligns the place in the file, but the address is aligned only if the buffer holding the
    // file is too, so the address itself is tested.
    if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(T) != 0) {  // NOLINT
      std::vector<T> copy(n);
      if (n != 0) std::memcpy(copy.data(), bytes.data(), bytes.size());
      return Column<T>(std::move(copy));
    }
    return Column<T>::view(reinterpret_cast<const T*>(bytes.data()), n);  // NOLINT: in place
  }
  // For columns of ids. With a limit of 10, 9 passes and 10 does not; kNoId passes only when
  // `none` is set.
  template <typename T>
  Column<T> in_place_below(std::size_t limit, bool none = false) {
    return in_place<T>([&](const char* p, std::size_t) {
      T v;
      std::memcpy(&v, p, sizeof v);
      fits(v < limit || (none && v == static_cast<T>(kNoId)));
    });
  }
  std::string_view take(std::size_t n) {
    fits(n <= in_.size());
    const std::string_view part = in_.substr(0, n);
    in_.remove_prefix(n);
    return part;
  }
  [[nodiscard]] bool done() const { return in_.empty(); }

 private:
  std::string_view in_;
  const ReadThrough& read_through_;
  std::size_t threads_;
};

// Reads a field from an item's raw bytes, which may be unaligned and are not yet known to be a
// valid object.
std::uint32_t u32_at(const char* p, std::size_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, p + offset, 4);
  return v;
}

// Checks that each of `ids` is below `n`, or kNoId where `none` allows it.
template <typename Ids>
void below(const Ids& ids, std::size_t n, bool none = false) {
  for (const std::uint32_t id : ids) fits(id < n || (none && id == kNoId));
}

// Checks that `offsets` rise from 0 to `n` in `count` + 1 steps (or are empty when `empty`).
template <typename Offsets>
void offsets_of(const Offsets& offsets, std::size_t count, std::size_t n, bool empty = false) {
  if (empty && offsets.empty()) return;
  // For three items over n = 5, offsets 0, 2, 2, 5 pass, the second item being empty. The size is
  // tested first, so the two index reads have something to read. Together with the rising order
  // this puts every slice inside the array.
  fits(offsets.size() == count + 1 && offsets[0] == 0 && offsets[offsets.size() - 1] == n);
  for (std::size_t i = 1; i < offsets.size(); ++i) fits(offsets[i - 1] <= offsets[i]);
}

// An empty range is allowed anywhere up to `n` itself.
void range(std::uint32_t begin, std::uint32_t end, std::size_t n) {
  fits(begin <= end && end <= n);
}

}  // namespace

void encode_graph(const CallGraph& g, std::size_t base, std::string& bytes) {
  Out out(bytes, base);
  out.u32(kOrderMark);
  // The counts the arrays in place are checked against, before them.
  out.u32(static_cast<std::uint32_t>(g.names.size()));
  out.u32(static_cast<std::uint32_t>(g.files.size()));
  out.u32(static_cast<std::uint32_t>(g.undefined.size()));
  out.u32(static_cast<std::uint32_t>(g.candidate_ids.size()));
  out.u32(static_cast<std::uint32_t>(g.callees.size()));
  out.u32(static_cast<std::uint32_t>(g.call_lines.size()));
  // The names' table as it stands, read in place.
  const std::string name_bytes = g.names.all_bytes();
  const std::vector<std::uint32_t> name_ends = g.names.ends();
  out.in_place(std::span<const char>(name_bytes));
  out.in_place(std::span<const std::uint32_t>(name_ends));
  // The slots are later read in place as NameTable::Slot, so the two halves must stand in the
  // order of its members.
  out.in_place(g.names.slots(), [](const NameTable::Slot& slot, char* p) {
    std::memcpy(p, &slot.id, 4);
    std::memcpy(p + 4, &slot.tag, 4);
  });

  // No count is written here, since the number of files is already among the counts at the head.
  for (const GraphFile& f : g.files) {
    out.text(f.path);
    out.text(f.reason);
    out.u32(f.lines);
    out.u32(f.unowned_calls);
    out.u32s(f.includes);
  }
  out.in_place(g.functions, [](const Function& fn, char* p) {
    image(fn, p, [](const auto& put, const Function& f) { function_fields(put, f); });
  });
  out.in_place(g.callees, [](const Callee& c, char* p) {
    image(c, p, [](const auto& put, const Callee& x) { callee_fields(put, x); });
  });
  out.in_place(g.call_lines);
  out.in_place(g.call_columns);
  out.in_place(g.call_via);
  out.in_place(g.call_conditional);
  out.in_place(g.caller_offsets);
  out.in_place(g.caller_ids);
  out.in_place(g.first_definition);

  out.u32s(g.unexpanded_calls);
  out.u32s(g.candidate_ids);
  out.u32s(g.referrer_offsets);
  out.u32s(g.referrer_ids);
  out.u32s(g.unowned_references);
  // A list that is already there is written as it is, so it must be strictly rising, as
  // decode_graph demands. Otherwise it is made from call_via: 7, kNoId, 3, 7 gives 3, 7.
  if (g.call_macros) {
    out.u32s(*g.call_macros);
  } else {
    std::vector<NameId> macros;
    for (const NameId m : g.call_via) {
      if (m != kNoId) macros.push_back(m);
    }
    std::sort(macros.begin(), macros.end());
    macros.erase(std::unique(macros.begin(), macros.end()), macros.end());
    out.u32s(macros);
  }

  const auto& ms = g.macros;
  out.u32(static_cast<std::uint32_t>(ms.size()));
  out.column(ms.size(), [&](std::size_t i) { return ms[i].name; });
  out.column(ms.size(), [&](std::size_t i) { return ms[i].file; });
  out.column(ms.size(), [&](std::size_t i) { return ms[i].line; });
  out.column(ms.size(), [&](std::size_t i) { return ms[i].function_like ? 1U : 0U; });

  // These columns also rely on the count at the head, while the macros, duplicates and
  // declarations write theirs just before their columns.
  const auto& us = g.undefined;
  out.column(us.size(), [&](std::size_t i) { return us[i].name; });
  out.column(us.size(), [&](std::size_t i) { return us[i].callers_begin; });
  out.column(us.size(), [&](std::size_t i) { return us[i].callers_end; });
  out.column(us.size(), [&](std::size_t i) { return us[i].macro; });
  out.u32s(g.undefined_caller_ids);
  out.u32s(g.roots);

  const auto& ds = g.duplicates;
  out.u32(static_cast<std::uint32_t>(ds.size()));
  out.column(ds.size(), [&](std::size_t i) { return ds[i].name; });
  out.column(ds.size(), [&](std::size_t i) { return ds[i].functions_begin; });
  out.column(ds.size(), [&](std::size_t i) { return ds[i].functions_end; });
  out.u32s(g.duplicate_ids);

  const auto& decl = g.declarations;
  out.u32(static_cast<std::uint32_t>(decl.size()));
  out.column(decl.size(), [&](std::size_t i) { return decl[i].first; });
  out.column(decl.size(), [&](std::size_t i) { return decl[i].second; });
}

// Returns the graph, or nothing with the reason in `why`, which is left alone on success. The
// arrays in place view `bytes` when they stand aligned there, so `bytes` must outlive those views.
std::optional<CallGraph> decode_graph(std::string_view bytes, std::string& why,
                                      const ReadThrough& read_through, std::size_t threads) {
  try {
    In in(bytes, read_through, threads);
    // Read before anything else, because in the other byte order every later number would be
    // wrong. A first number that is neither mark is reported as corrupt.
    const std::uint32_t order = in.u32();
    if (order == kOtherOrder) {
      why = "made on a machine of another byte order";
      return std::nullopt;
    }
    fits(order == kOrderMark);
    CallGraph g;
    // Each argument is the fewest bytes one item takes in the rest of the form. A file takes 20:
    // two text lengths, two numbers and the count of its includes. A call takes 13: line, column
    // and macro name at 4 each, and 1 for its conditional flag.
    const std::size_t name_count = in.count(4);
    const std::size_t files = in.count(20);
    const std::size_t undefined = in.count(16);
    const std::size_t candidates = in.count(4);
    const std::size_t callees = in.count(32);
    const std::size_t calls = in.count(13);
    // A char needs no alignment, so this column is never a copy: the table made from its pointer
    // below stays valid after this local is gone.
    const Column<char> name_bytes = in.in_place<char>([](const char*, std::size_t) {});
    Column<std::uint32_t> name_ends = in.in_place<std::uint32_t>([](const char*, std::size_t) {});
    Column<NameTable::Slot> slots = in.in_place<NameTable::Slot>([](const char*, std::size_t) {});
    fits(name_ends.size() == name_count);
    std::optional<NameTable> table = NameTable::in_place({name_bytes.data(), name_bytes.size()},
                                                         std::move(name_ends), std::move(slots));
    // The ends and slots passed without a check of their own; whether the three parts make a table
    // is left to NameTable::in_place, and an empty answer is a misfit.
    fits(table.has_value());
    g.names = std::move(*table);
    const std::size_t names = g.names.size();

    g.files.resize(files);
    for (GraphFile& f : g.files) {
      f.path = in.text();
      f.reason = in.text();
      f.lines = in.u32();
      f.unowned_calls = in.u32();
      in.u32s(f.includes);
      below(f.includes, files);
    }

    // Each item of an array in place is checked as it is passed: every number that indexes
    // another array lies inside it, every flag is 0 or 1.
    g.functions = in.in_place<Function>([&](const char* p, std::size_t) {
      fits(u32_at(p, offsetof(Function, name)) < names &&
           u32_at(p, offsetof(Function, file)) < files);
      const std::uint32_t via = u32_at(p, offsetof(Function, via));
      fits(via < names || via == kNoId);
      for (const std::size_t flag : {offsetof(Function, is_static), offsetof(Function, conditional),
                                     offsetof(Function, left_out)}) {
        // The struct is used as it lies, so a flag's byte must already hold a valid value. Without
        // the cast, 0xFF would be -1 where char is signed, and would pass.
        fits(static_cast<unsigned char>(p[flag]) <= 1);
      }
      // The callees come later in the bytes, so the range is checked against the count from the
      // head.
      range(u32_at(p, offsetof(Function, callees_begin)),
            u32_at(p, offsetof(Function, callees_end)), callees);
    });
    // No count for the functions stands at the head; it is known from here on, and the parts that
    // hold function ids all come after.
    const std::size_t functions = g.functions.size();
    g.callees = in.in_place<Callee>([&](const char* p, std::size_t) {
      fits(u32_at(p, offsetof(Callee, name)) < names);
      const std::uint32_t target = u32_at(p, offsetof(Callee, target));
      const std::uint32_t u = u32_at(p, offsetof(Callee, undefined));
      fits((target == kNoId || target < functions) && (u == kNoId || u < undefined));
      range(u32_at(p, offsetof(Callee, lines_begin)), u32_at(p, offsetof(Callee, lines_end)),
            calls);
      range(u32_at(p, offsetof(Callee, candidates_begin)),
            u32_at(p, offsetof(Callee, candidates_end)), candidates);
      // kReference serves as the highest valid kind, so a kind numbered above it needs this bound
      // moved.
      fits(static_cast<unsigned char>(p[offsetof(Callee, kind)]) <=
           static_cast<unsigned char>(CallKind::kReference));
    });
    // The functions' ranges were checked against the promised count, so they hold only if exactly
    // that many callees came.
    fits(g.callees.size() == callees);
    g.call_lines = in.in_place<std::uint32_t>([](const char*, std::size_t) {});
    fits(g.call_lines.size() == calls);
    g.call_columns = in.in_place<std::uint32_t>([](const char*, std::size_t) {});
    g.call_via = in.in_place_below<NameId>(names, true);
    g.call_conditional = in.in_place<std::uint8_t>([](const char*, std::size_t) {});
    // The four call columns are parallel: one index, inside a callee's range of lines, must be
    // valid in each of them.
    fits(g.call_columns.size() == calls && g.call_via.size() == calls &&
         g.call_conditional.size() == calls);
    g.caller_offsets = in.in_place<std::uint32_t>([](const char*, std::size_t) {});
    g.caller_ids = in.in_place_below<FunctionId>(functions);
    offsets_of(g.caller_offsets, functions, g.caller_ids.size());
    g.first_definition = in.in_place_below<FunctionId>(functions, true);
    // The column may be shorter than the list of names, so an index needs testing against its own
    // size.
    fits(g.first_definition.size() <= names);

    in.u32s(g.unexpanded_calls);
    below(g.unexpanded_calls, calls);
    in.u32s(g.candidate_ids);
    fits(g.candidate_ids.size() == candidates);
    below(g.candidate_ids, functions);
    in.u32s(g.referrer_offsets);
    in.u32s(g.referrer_ids);
    // Unlike caller_offsets, these may be absent altogether, so code using them must test for
    // empty before indexing.
    offsets_of(g.referrer_offsets, functions, g.referrer_ids.size(), true);
    below(g.referrer_ids, functions);
    in.u32s(g.unowned_references);
    fits(g.unowned_references.size() == functions || g.unowned_references.empty());
    g.call_macros.emplace();
    in.u32s(*g.call_macros);
    below(*g.call_macros, names);
    // Finds the first neighbours that do not rise: 3, 7 passes, while 3, 3 and 7, 3 are refused.
    // The list is thus sorted and without duplicates.
    fits(std::adjacent_find(g.call_macros->begin(), g.call_macros->end(), std::greater_equal<>()) ==
         g.call_macros->end());

    auto& ms = g.macros;
    ms.resize(in.count(16));
    in.column(ms.size(), [&](std::size_t i, std::uint32_t v) { ms[i].name = v; });
    in.column(ms.size(), [&](std::size_t i, std::uint32_t v) { ms[i].file = v; });
    in.column(ms.size(), [&](std::size_t i, std::uint32_t v) { ms[i].line = v; });
    in.column(ms.size(), [&](std::size_t i, std::uint32_t v) { ms[i].function_like = v != 0; });
    // The line is not checked, as it indexes nothing here.
    for (const MacroInfo& m : ms) fits(m.name < names && m.file < files);

    auto& us = g.undefined;
    us.resize(undefined);
    in.column(us.size(), [&](std::size_t i, std::uint32_t v) { us[i].name = v; });
    in.column(us.size(), [&](std::size_t i, std::uint32_t v) { us[i].callers_begin = v; });
    in.column(us.size(), [&](std::size_t i, std::uint32_t v) { us[i].callers_end = v; });
    in.column(us.size(), [&](std::size_t i, std::uint32_t v) { us[i].macro = v; });
    in.u32s(g.undefined_caller_ids);
    // Waits until the caller ids are read, since the ranges are checked against their number;
    // `macro` indexes the macros, which were read before.
    for (const UndefinedName& u : us) {
      fits(u.name < names && (u.macro == kNoId || u.macro < ms.size()));
      range(u.callers_begin, u.callers_end, g.undefined_caller_ids.size());
    }
    below(g.undefined_caller_ids, functions);
    in.u32s(g.roots);
    below(g.roots, functions);

    auto& ds = g.duplicates;
    ds.resize(in.count(12));
    in.column(ds.size(), [&](std::size_t i, std::uint32_t v) { ds[i].name = v; });
    in.column(ds.size(), [&](std::size_t i, std::uint32_t v) { ds[i].functions_begin = v; });
    in.column(ds.size(), [&](std::size_t i, std::uint32_t v) { ds[i].functions_end = v; });
    in.u32s(g.duplicate_ids);
    for (const DuplicateName& d : ds) {
      fits(d.name < names);
      range(d.functions_begin, d.functions_end, g.duplicate_ids.size());
    }
    below(g.duplicate_ids, functions);

    auto& decl = g.declarations;
    decl.resize(in.count(8));
    in.column(decl.size(), [&](std::size_t i, std::uint32_t v) { decl[i].first = v; });
    in.column(decl.size(), [&](std::size_t i, std::uint32_t v) { decl[i].second = v; });
    for (const auto& [name, file] : decl) fits(name < names && file < files);
    // Bytes left over mean that the form was not what was read, even if every part passed.
    fits(in.done());
    return g;
  } catch (const Unfit&) {
    why = "corrupt (its parts do not fit together)";
    return std::nullopt;
  }
}

// Covers the names and each column that decode_graph reads in place; the lists read by u32s are
// copies already. A new column read in place must be added here as well.
void own_columns(CallGraph& g) {
  g.names.own();
  g.functions.own();
  g.callees.own();
  g.call_lines.own();
  g.call_columns.own();
  g.call_via.own();
  g.call_conditional.own();
  g.caller_offsets.own();
  g.caller_ids.own();
  g.first_definition.own();
}

}  // namespace corvane
