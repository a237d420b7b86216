#include "corvane/cmdline/command_line.h"

#include "corvane/cmdline/temp_path.h"
#include "texts/messages.h"

namespace corvane {

int read_nest_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned value = 0;  // kept modulo 65536 as it grows
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = (value * 10U + static_cast<unsigned>(text[i] - '0')) & 0xFFFFU;
  }
  if (negative) value = (0x10000U - value) & 0xFFFFU;
  return value >= 0x8000U ? static_cast<int>(value) - 0x10000 : static_cast<int>(value);
}

std::optional<RunOptions> parse_command_line(std::span<const std::string> args, ByteSink& err) {
  std::string_view temp_name = kDefaultTempName;
  RunOptions options{};

  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() != 2 || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    const bool has_value = i + 1 < args.size();
    switch (arg[1]) {
      case 'c':
        options.c_switch = true;
        break;
      case 'f':
        if (!has_value) {
          messages::say(err, messages::kNoFunctionName);
          return std::nullopt;
        }
        options.function_name = args[++i];
        break;
      case 'h':
        options.h_switch = true;
        break;
      case 'j':
        options.j_switch = true;
        break;
      case 'n': {
        const int nest = has_value ? read_nest_number(args[++i]) : 0;
        if (nest <= 0) {
          messages::say(err, messages::kInvalidNest);
          return std::nullopt;
        }
        options.max_nest = nest;
        break;
      }
      case 't':
        if (!has_value) {
          messages::say(err, messages::kNoTempName);
          return std::nullopt;
        }
        temp_name = args[++i];
        break;
      default:
        report(err, {messages::kUnknownOptionHead, arg, messages::kUnknownOptionTail});
        options.files.push_back(arg);
        break;
    }
  }

  if (options.files.empty()) {
    messages::say(err, messages::kNoFileName);
    return std::nullopt;
  }
  options.temp_path = temp_path_from_environment(temp_name);
  return options;
}

}  // namespace corvane
