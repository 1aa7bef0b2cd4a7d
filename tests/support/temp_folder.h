// A fresh folder under /tmp for the files of a test; the names in a folder.
#pragma once

#include <string>
#include <vector>

namespace scodl::test {

// A fresh folder under /tmp, removed with everything in it at destruction.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> Names() const;
    static bool Empty(const std::string& folder);

  private:
    std::string path_;
};

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> Names(const std::string& folder);

} // namespace scodl::test
