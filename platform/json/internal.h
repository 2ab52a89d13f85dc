#pragma once
// Shared by the loader and the file source.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/data.h"

namespace platform {

/// What stands at file: nothing (nullopt), a regular file (""), or why it is no usable file
/// ("is a folder", "is a link to nothing", ...).
std::optional<std::string> WhatStandsAt(const std::filesystem::path& file);
/// The whole file, or nullopt when it is not a readable regular file.
std::optional<std::string> ReadTextFile(const std::filesystem::path& file);

/// Reads the bundled layers.json when no layer has a name yet, so that files loaded without
/// data folders (tests, checks) still know the game's layers.
void EnsureLayerNames();

/// While a file is being loaded, the errors of the templates and assets it pulls in through
/// the resources join its own report; with no file being loaded they go to the log.
class ErrorSink {
 public:
  explicit ErrorSink(std::vector<DataError>& errors);
  ~ErrorSink();
  ErrorSink(const ErrorSink&) = delete;
  ErrorSink& operator=(const ErrorSink&) = delete;

  /// The innermost sink, or null.
  static std::vector<DataError>* Current();

 private:
  std::vector<DataError>* _outer;
};

}  // namespace platform
