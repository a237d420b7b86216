#include "corvane_graph/model/include_graph.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace corvane {
namespace {

std::uint32_t to_u32(std::size_t n) {
  return static_cast<std::uint32_t>(n);
}

// Returns the directory part of a normalized `path`: what comes before its last '/'.
std::string_view directory_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The headers of standard C (C17) and of POSIX.1-2017: `<stdio.h>` is the system's, never
// an input that happens to end so (jemalloc's internal assert.h), unless an -I directory
// or, for a quoted name, the including file's own directory holds it.
constexpr std::string_view kSystemHeaders[] = {
    "aio.h",        "arpa/inet.h",   "assert.h",   "complex.h",      "cpio.h",       "ctype.h",
    "dirent.h",     "dlfcn.h",       "errno.h",    "fcntl.h",        "fenv.h",       "float.h",
    "fmtmsg.h",     "fnmatch.h",     "ftw.h",      "glob.h",         "grp.h",        "iconv.h",
    "inttypes.h",   "iso646.h",      "langinfo.h", "libgen.h",       "limits.h",     "locale.h",
    "math.h",       "monetary.h",    "mqueue.h",   "ndbm.h",         "net/if.h",     "netdb.h",
    "netinet/in.h", "netinet/tcp.h", "nl_types.h", "poll.h",         "pthread.h",    "pwd.h",
    "regex.h",      "sched.h",       "search.h",   "semaphore.h",    "setjmp.h",     "signal.h",
    "spawn.h",      "stdalign.h",    "stdarg.h",   "stdatomic.h",    "stdbool.h",    "stddef.h",
    "stdint.h",     "stdio.h",       "stdlib.h",   "stdnoreturn.h",  "string.h",     "strings.h",
    "sys/ipc.h",    "sys/mman.h",    "sys/msg.h",  "sys/resource.h", "sys/select.h", "sys/sem.h",
    "sys/shm.h",    "sys/socket.h",  "sys/stat.h", "sys/statvfs.h",  "sys/time.h",   "sys/times.h",
    "sys/types.h",  "sys/uio.h",     "sys/un.h",   "sys/utsname.h",  "sys/wait.h",   "syslog.h",
    "tar.h",        "termios.h",     "tgmath.h",   "threads.h",      "time.h",       "uchar.h",
    "unistd.h",     "utime.h",       "utmpx.h",    "wchar.h",        "wctype.h",     "wordexp.h",
};

// The strongly connected parts of the include graph, in the order Tarjan's walk closes
// them: every part after the parts it reaches. Iterative, as chains of includes can be long.
class Parts {
 public:
  Parts(std::span<const std::uint32_t> offsets, std::span<const std::uint32_t> ids)
      : offsets_(offsets), ids_(ids) {
    const std::size_t n = offsets.size() - 1;
    index_.assign(n, kUnseen);
    low_.assign(n, 0);
    part_.assign(n, kUnseen);
    for (std::uint32_t v = 0; v < n; ++v) {
      if (index_[v] == kUnseen) walk(v);
    }
  }
  // The part of each file, and the members of each part, parts in closing order.
  std::vector<std::uint32_t> part_;
  std::vector<std::uint32_t> member_offsets_{0};
  std::vector<std::uint32_t> members_;

 private:
  static constexpr std::uint32_t kUnseen = UINT32_MAX;

  void walk(std::uint32_t root) {
    struct Frame {
      std::uint32_t file;
      std::uint32_t next;  // in ids_
    };
    std::vector<Frame> frames;
    const auto enter = [&](std::uint32_t v) {
      index_[v] = low_[v] = counter_++;
      stack_.push_back(v);
      frames.push_back({v, offsets_[v]});
    };
    enter(root);
    while (!frames.empty()) {
      Frame& top = frames.back();
      const std::uint32_t v = top.file;
      if (top.next < offsets_[v + 1]) {
        const std::uint32_t w = ids_[top.next++];
        if (index_[w] == kUnseen) {
          enter(w);
        } else if (part_[w] == kUnseen) {
          low_[v] = std::min(low_[v], index_[w]);
        }
        continue;
      }
      if (low_[v] == index_[v]) {
        const auto part = to_u32(member_offsets_.size() - 1);
        std::uint32_t w = 0;
        do {
          w = stack_.back();
          stack_.pop_back();
          part_[w] = part;
          members_.push_back(w);
        } while (w != v);
        member_offsets_.push_back(to_u32(members_.size()));
      }
      frames.pop_back();
      if (!frames.empty()) {
        const std::uint32_t parent = frames.back().file;
        low_[parent] = std::min(low_[parent], low_[v]);
      }
    }
  }

  std::span<const std::uint32_t> offsets_, ids_;
  std::vector<std::uint32_t> index_, low_, stack_;
  std::uint32_t counter_ = 0;
};

}  // namespace

std::string normalize_path(std::string_view path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

std::string joined_path(std::string_view directory, std::string_view path) {
  if (directory.empty() || path.starts_with('/')) return normalize_path(path);
  std::string whole(directory);
  whole += '/';
  whole += path;
  return normalize_path(whole);
}

std::uint32_t common_directories(std::string_view a, std::string_view b) {
  const std::string_view da = directory_of(a);
  const std::string_view db = directory_of(b);
  std::uint32_t shared = 0;
  std::size_t at = 0;
  while (at < da.size() && at < db.size()) {
    std::size_t ea = da.find('/', at);
    std::size_t eb = db.find('/', at);
    if (ea == std::string_view::npos) ea = da.size();
    if (eb == std::string_view::npos) eb = db.size();
    if (ea != eb || da.substr(at, ea - at) != db.substr(at, eb - at)) break;
    if (ea > at) ++shared;
    at = ea + 1;
  }
  return shared;
}

std::uint32_t IncludeGraph::find_path(const std::string& path) const {
  const auto it = exact_.find(path);
  return it == exact_.end() ? UINT32_MAX : it->second;
}

std::uint32_t IncludeGraph::by_suffix(std::string_view including, std::string_view written) const {
  std::string p = normalize_path(written);
  std::string_view tail = p;
  while (tail.starts_with("../")) tail.remove_prefix(3);
  while (tail.starts_with('/')) tail.remove_prefix(1);
  if (tail.empty() || tail == "..") return UINT32_MAX;
  const std::size_t slash = tail.rfind('/');
  const auto bucket =
      by_base_.find(std::string(slash == std::string_view::npos ? tail : tail.substr(slash + 1)));
  if (bucket == by_base_.end()) return UINT32_MAX;
  // The nearest, then the shortest (include/linux/list.h before tools/include/linux/list.h
  // from kernel/); none when several are as near and as short (`<asm/irqflags.h>` from
  // include/linux: every architecture's, where the build picks one by its -I). Nearest by
  // the directories shared, not by the steps up and down between them: a program's own
  // copy under its top (tools/include/uapi/linux/bpf.h from tools/lib/bpf/) comes before
  // a shorter one in the tree above it, which it would reach in fewer steps.
  std::uint32_t best = UINT32_MAX;
  std::uint32_t best_shared = 0;
  std::size_t best_depth = 0;
  bool tied = false;
  for (const std::uint32_t c : bucket->second) {
    const std::string_view q = normal_[c];
    const bool match = q == tail || (q.size() > tail.size() && q.ends_with(tail) &&
                                     q[q.size() - tail.size() - 1] == '/');
    if (!match) continue;
    const std::uint32_t shared = common_directories(including, q);
    const auto depth = static_cast<std::size_t>(std::count(q.begin(), q.end(), '/'));
    if (best == UINT32_MAX || shared > best_shared ||
        (shared == best_shared && depth < best_depth)) {
      best = c;
      best_shared = shared;
      best_depth = depth;
      tied = false;
    } else if (shared == best_shared && depth == best_depth) {
      tied = true;
    }
  }
  return tied ? UINT32_MAX : best;
}

std::uint32_t IncludeGraph::resolve(std::uint32_t file, std::string_view written,
                                    bool angled) const {
  if (file >= normal_.size()) return UINT32_MAX;
  const std::string_view directory = directory_of(normal_[file]);
  // A standard header is looked for as the compiler looks for it, and is the system's
  // when no -I directory (nor, for "name.h", the including file's directory) holds it.
  const bool system = std::find(std::begin(kSystemHeaders), std::end(kSystemHeaders),
                                normalize_path(written)) != std::end(kSystemHeaders);
  std::uint32_t found = system && angled ? UINT32_MAX : find_path(joined_path(directory, written));
  for (std::size_t d = 0; found == UINT32_MAX && d < dirs_.size(); ++d) {
    found = find_path(joined_path(dirs_[d], written));
  }
  if (found == UINT32_MAX && !system) found = by_suffix(normal_[file], written);
  return found;
}

IncludeGraph::IncludeGraph(std::span<const std::string> paths,
                           std::span<const std::vector<IncludeDirective>> includes,
                           std::span<const std::string> directories) {
  const std::size_t n = paths.size();
  normal_.reserve(n);
  for (const std::string& p : paths) normal_.push_back(normalize_path(p));
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::string_view p = normal_[i];
    exact_.try_emplace(normal_[i], i);
    const std::size_t slash = p.rfind('/');
    by_base_[std::string(slash == std::string_view::npos ? p : p.substr(slash + 1))].push_back(i);
  }
  for (const std::string& d : directories) dirs_.push_back(normalize_path(d));

  // Files of one directory name the same headers: each (directory, directive) once.
  std::unordered_map<std::string, std::uint32_t> resolved;
  const auto resolve_once = [&](std::uint32_t file, const IncludeDirective& directive) {
    std::string key(directory_of(normal_[file]));
    key += directive.angled ? '<' : '"';
    key += directive.path;
    const auto [it, added] = resolved.try_emplace(std::move(key), UINT32_MAX);
    if (added) it->second = resolve(file, directive.path, directive.angled);
    return it->second;
  };

  direct_offsets_.reserve(n + 1);
  direct_offsets_.push_back(0);
  included_.assign(n, 0);
  std::vector<std::uint32_t> mark(n, UINT32_MAX);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i < includes.size()) {
      for (const IncludeDirective& d : includes[i]) {
        const std::uint32_t target = resolve_once(i, d);
        if (target == UINT32_MAX || target == i || mark[target] == i) continue;
        mark[target] = i;
        direct_ids_.push_back(target);
        included_[target] = 1;
      }
    }
    direct_offsets_.push_back(to_u32(direct_ids_.size()));
  }

  // Closures, part by part, each after the parts it reaches: a part sees its own members
  // and, through each edge that leaves it, the target and all the target sees.
  const Parts parts(direct_offsets_, direct_ids_);
  visible_.assign(n, {});
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::uint32_t* free_at = nullptr;
  std::size_t free_left = 0;
  std::fill(mark.begin(), mark.end(), UINT32_MAX);
  std::vector<std::uint32_t> seen;
  const auto take = [&](std::uint32_t file, std::uint32_t stamp) {
    if (mark[file] == stamp) return;
    mark[file] = stamp;
    seen.push_back(file);
  };
  for (std::uint32_t p = 0; p + 1 < parts.member_offsets_.size(); ++p) {
    const auto members = std::span(parts.members_)
                             .subspan(parts.member_offsets_[p],
                                      parts.member_offsets_[p + 1] - parts.member_offsets_[p]);
    seen.clear();
    for (const std::uint32_t m : members) {
      for (const std::uint32_t w : direct(m)) {
        take(w, p);
        if (parts.part_[w] == p) continue;
        for (const std::uint32_t v : visible(w)) take(v, p);
      }
    }
    if (members.size() > 1) {
      for (const std::uint32_t m : members) take(m, p);
    }
    std::sort(seen.begin(), seen.end());
    for (const std::uint32_t m : members) {
      const std::size_t size = members.size() > 1 ? seen.size() - 1 : seen.size();
      if (size > free_left) {
        const std::size_t block = std::max(kBlock, size);
        blocks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(block));
        free_at = blocks_.back().get();
        free_left = block;
      }
      std::uint32_t* out = free_at;
      for (const std::uint32_t v : seen) {
        if (v != m) *out++ = v;
      }
      visible_[m] = std::span<const std::uint32_t>(free_at, size);
      free_at += size;
      free_left -= size;
    }
  }
}

std::span<const std::uint32_t> IncludeGraph::direct(std::uint32_t file) const {
  if (file + 1 >= direct_offsets_.size()) return {};
  return std::span(direct_ids_)
      .subspan(direct_offsets_[file], direct_offsets_[file + 1] - direct_offsets_[file]);
}

std::span<const std::uint32_t> IncludeGraph::visible(std::uint32_t file) const {
  if (file >= visible_.size()) return {};
  return visible_[file];
}

}  // namespace corvane
