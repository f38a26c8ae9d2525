/*
 * Makes a uniquely named directory when the object is built and deletes it when the object goes.
 * The constructor settles path_, and the file methods work on names below it, in binary mode so
 * that CR LF line ends stay as they are.
 */
#include "support/scratch_directory.h"

#ifndef _WIN32
#include <stdlib.h>
#endif

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

ScratchDirectory::ScratchDirectory() {
#ifdef _WIN32
  // No mkdtemp here: a random name, made only if it is not there yet.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::filesystem::path tried =
        std::filesystem::temp_directory_path() / ("kavlor-test-" + std::to_string(random()));
    // create_directory returns false for a directory already there, so one left by another run is
    // not taken over.
    if (std::filesystem::create_directory(tried)) path_ = tried;
  }
  if (path_.empty()) throw std::runtime_error("no scratch directory could be made");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "kavlor-test-XXXXXX").string();
  // mkdtemp writes the name it made over the six X, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

ScratchDirectory::~ScratchDirectory() {
  // A test may have taken write permission from the directory, which would stop the removal, so
  // the owner's rights come back first. Errors are dropped, as a destructor must not throw.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDirectory::write(const std::string& name, const std::string& content) const {
  std::filesystem::path file = path_ / name;
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

std::string ScratchDirectory::read(const std::string& name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> ScratchDirectory::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
