#include "corvane_graph/workspace/kept_reading.h"

#include <utility>

#include "corvane_graph/workspace/digest.h"
#include "corvane_graph/workspace/messages.h"
#include "corvane_graph/workspace/saved_index.h"
#include "platform/cache_directory.h"
#include "platform/input_files.h"
#include "platform/output_file.h"
#include "version/version.h"

namespace corvane {

std::optional<SavedIndex> open_index(const std::string& path, std::uint64_t fingerprint,
                                     ByteSink& err) {
  if (!examine_path(path)) return std::nullopt;  // none yet
  const auto refuse = [&](std::string_view why) {
    report(err, {message_line({shown(path), ": ", why, "; reading the sources"})});
    return std::nullopt;
  };
  Result<WholeFile> file = read_whole_file(path);
  if (!file) return refuse(file.error().text);
  DecodedIndex decoded = decode_index(file->contents.bytes());
  if (!decoded.index) return refuse(decoded.why);
  if (decoded.index->settings != fingerprint) {
    return refuse("made with other options or another version");
  }
  return std::move(decoded.index);
}

std::string default_index_path(std::string_view key) {
  const std::optional<std::string> dir = cache_directory("corvane-graph");
  if (!dir) return {};
  const std::uint64_t hash = digest_bytes(key);
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string name;
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xFU];
  return *dir + "/" + name + ".index";
}

void write_index(const std::string& path, const SavedIndex& index, ByteSink& err) {
  Result<std::unique_ptr<OutputFile>> out = OutputFile::create(path);
  if (out) {
    (*out)->write(encode_index(index));
    if (const Result<void> done = (*out)->commit(); !done) out = done.error();
  }
  if (!out) {
    report(err, {message_line({shown(path), ": the index is not kept: ", out.error().text})});
  }
}

bool unchanged_index(std::span<const TakenFile> files, const std::optional<SavedIndex>& index) {
  if (!index || index->files.size() != files.size()) return false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].saved || index->files[i].path != files[i].path) return false;
  }
  return true;
}

SavedIndex index_of(std::span<const TakenFile> files, const std::vector<InputPath>& paths,
                    std::vector<std::vector<IncludeDirective>> includes,
                    std::uint64_t fingerprint) {
  SavedIndex index;
  index.settings = fingerprint;
  index.files.reserve(files.size());
  for (const TakenFile& f : files) {
    const InputPath& input = paths[f.input];
    // A file that could not be read is kept as skipped, and read again next time.
    index.files.push_back({f.path, input.size, f.skipped.empty() ? input.modified : 0, f.skipped,
                           f.directives, f.facts});
  }
  index.includes = std::move(includes);
  return index;
}

namespace {

// Returns true when `index` holds exactly `paths`, in their order, none changed since, and
// after them the files of other names they included, none changed either.
bool all_unchanged(const SavedIndex& index, const SavedFacts& facts,
                   const std::vector<InputPath>& paths) {
  if (index.files.size() < paths.size()) return false;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (index.files[i].path != paths[i].path || facts.unchanged(paths[i]) == nullptr) return false;
  }
  for (std::size_t i = paths.size(); i < index.files.size(); ++i) {
    if (source_name(index.files[i].path)) return false;  // an input no longer given
    const Result<PathFacts> now = examine_path(index.files[i].path);
    if (!now) return false;
    if (facts.unchanged({index.files[i].path, now->identity, now->size, {}, now->modified}) ==
        nullptr) {
      return false;
    }
  }
  return true;
}

}  // namespace

KeptReading read_with_index(const std::string& index_path, const std::vector<InputPath>& paths,
                            TakenFiles& taken, const ReadSettings& settings, std::size_t jobs,
                            const ReadReport& report) {
  const std::uint64_t fingerprint = settings_fingerprint(settings, kVersion);
  std::optional<SavedIndex> index = open_index(index_path, fingerprint, report.err);
  std::optional<SavedFacts> facts;
  if (index) facts.emplace(*index);
  KeptReading reading;

  if (index && all_unchanged(*index, *facts, paths)) {
    // Nothing to read: the facts and the includes are the index's own.
    for (std::size_t i = 0; i < index->files.size(); ++i) {
      SavedFile& f = index->files[i];
      reading.files.push_back({std::move(f.path), std::move(f.facts), {}, f.directives, i});
    }
    if (settings.scan == ScanMode::kC) {
      std::vector<std::string> names;
      names.reserve(reading.files.size());
      UnexpandedCount unexpanded;
      for (const TakenFile& f : reading.files) {
        names.push_back(f.path);
        unexpanded.add(f.path, f.facts);
      }
      reading.includes.emplace(names, index->includes, settings.include_dirs);
      // Said as a reading of the sources says it.
      unexpanded.report_to(report.err, reader::PreprocessOptions());
    }
    return reading;
  }

  WorkspaceReader reader(settings, jobs, report);
  reader.digest_directives();
  reader.load(
      paths, taken, [&](TakenFile&& file) { reading.files.push_back(std::move(file)); }, {},
      facts ? &*facts : nullptr);
  reading.lost = reader.lost();
  reading.includes = reader.release_includes();

  // The index is written again with what this reading found, unless it holds that already.
  if (!unchanged_index(reading.files, index)) {
    // The files of other names that the inputs include were read after them.
    std::vector<InputPath> all = paths;
    all.insert(all.end(), reader.included_files().begin(), reader.included_files().end());
    write_index(index_path, index_of(reading.files, all, reader.include_directives(), fingerprint),
                report.err);
  }
  return reading;
}

}  // namespace corvane
