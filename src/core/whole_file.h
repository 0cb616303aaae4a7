#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kld2kml {

// Replaces target with bytes, whole or not at all: the bytes go to a temporary
// file beside the target, which is renamed over it only once complete. When the
// temporary file or the rename fails, the failure carries cannotCreate; when
// writing fails, cannotWrite. On failure the temporary file is removed and any
// earlier target stays as it was. An existing target that is write-protected
// (its user may not write it, nobody may, or it has the read-only attribute)
// is refused with cannotCreate and left as it was.
void replaceFileWhole(const std::filesystem::path& target, std::string_view bytes, const std::string& cannotCreate,
                      const std::string& cannotWrite);

// The file that `file` stands for once every symbolic link on the way is
// followed (the last one need not exist yet); `file` itself when it is no link.
std::filesystem::path linkedFile(std::filesystem::path file);

}  // namespace kld2kml
