// A throw-away folder under /tmp for a test: made with mkdtemp, removed
// with everything in it when the object goes, and named both ways, as the
// host spells it and as the DOS program does (drive C: is the host's root).
#ifndef QUARVEL_TESTS_SUPPORT_TEMP_FOLDER_H
#define QUARVEL_TESTS_SUPPORT_TEMP_FOLDER_H

#include <string>

class TempFolder {
public:
    // Nothing is made yet: for a folder that a whole suite shares, made in
    // its set-up.
    TempFolder();
    // Makes "/tmp/<prefix>XXXXXX"; made() tells whether that worked.
    explicit TempFolder(const char* prefix);
    ~TempFolder();

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Removes the folder held so far, then makes a new one.
    bool make(const char* prefix);
    // The folder and all it holds go; safe to call again.
    void remove();

    bool made() const { return !hostRoot.empty(); }
    // "/tmp/qfsAb12Cd" and "C:\tmp\qfsAb12Cd".
    const std::string& host() const { return hostRoot; }
    const std::string& dos() const { return dosRoot; }
    // A name inside the folder, "SUB/A.TXT" as the host has it and
    // "SUB\A.TXT" as DOS has it.
    std::string hostPath(const std::string& relative) const;
    std::string dosPath(const std::string& relative) const;
    // Puts a file with these bytes into the folder (its folder must
    // exist); false when it could not be written whole.
    bool write(const std::string& relative, const std::string& bytes);

private:
    std::string hostRoot;
    std::string dosRoot;
};

// The DOS spelling of any host path.
std::string dosPathOf(const std::string& hostPath);

#endif
