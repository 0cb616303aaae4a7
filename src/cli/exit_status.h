#pragma once

// The command line's exit statuses besides 0, the status of a run that went well.

namespace kld2kml::cli {

// A file could not be read or written, or a document of it formed, a
// correction is no number, or output was lost.
constexpr int kExitFailure = 1;
// The words cannot be taken: a usage error, or names that cannot serve
// (documents that two inputs would both write, or one written over an input).
constexpr int kExitUsage = 2;

}  // namespace kld2kml::cli
