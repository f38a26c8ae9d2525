// The host's file calls on Windows, in the shape of the POSIX ones. A
// descriptor is this file's own: an index into a table of handles, each
// with the position its reads and writes go on from, so that a second
// reader of a file and the worker threads' reads by offset never move
// another's. Names are UTF-8 in the program and UTF-16 here; every path
// is made whole (drive letters, '\' and '/', "." and "..", UNC) and given
// the \\?\ form, so that no path is cut at 260 characters.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "host/windows_text.h"

static_assert(sizeof(off_t) == 8, "offsets beyond 4 GiB");

namespace {

struct Descriptor {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Reads and writes go on from here where the file is on a disk.
  std::int64_t position = 0;
  bool on_disk = false;
  // The whole path it was opened by, for the calls given a name relative
  // to it (a directory's).
  std::wstring path;
};

std::mutex table_lock;
std::vector<std::unique_ptr<Descriptor>> table;

bool on_disk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// The standard streams are descriptors 0 to 2, as the process got them.
void add_standard_streams() {
  if (!table.empty()) return;
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    auto descriptor = std::make_unique<Descriptor>();
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      descriptor->handle = handle;
      descriptor->on_disk = on_disk(handle);
      LARGE_INTEGER here{};
      if (descriptor->on_disk && SetFilePointerEx(handle, LARGE_INTEGER{}, &here, FILE_CURRENT))
        descriptor->position = here.QuadPart;
    }
    table.push_back(std::move(descriptor));
  }
}

Descriptor* descriptor_of(int fd) {
  std::lock_guard<std::mutex> lock(table_lock);
  add_standard_streams();
  if (fd < 0 || static_cast<std::size_t>(fd) >= table.size() || !table[fd] ||
      table[fd]->handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return nullptr;
  }
  return table[fd].get();
}

int add_descriptor(HANDLE handle, std::wstring path) {
  auto descriptor = std::make_unique<Descriptor>();
  descriptor->handle = handle;
  descriptor->on_disk = on_disk(handle);
  descriptor->path = std::move(path);
  std::lock_guard<std::mutex> lock(table_lock);
  add_standard_streams();
  for (std::size_t fd = 3; fd < table.size(); ++fd) {
    if (!table[fd]) {
      table[fd] = std::move(descriptor);
      return static_cast<int>(fd);
    }
  }
  table.push_back(std::move(descriptor));
  return static_cast<int>(table.size() - 1);
}

// errno for the last Win32 error. A file that another program holds open
// without letting others replace it is EBUSY, which the messages tell as
// such (see error_text()).
int fail_with_last_error() {
  errno = errno_for(GetLastError());
  return -1;
}

bool absolute(const std::wstring& path) {
  if (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/'))
    return true;
  return path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

// The \\?\ form of `path` (UTF-16), made whole first: the current
// directory and drive where it gives none, '/' as '\', "." and ".." taken
// out. A device (NUL, CON) keeps the \\.\ form GetFullPathNameW gives it.
std::wstring long_form(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return path;
  full.resize(got);
  if (full.rfind(L"\\\\.\\", 0) == 0 || full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The path of `name` given relative to the directory open on `directory`
// (AT_FDCWD: the current one), in its \\?\ form; empty with errno set when
// it cannot be.
std::wstring path_at(int directory, const char* name) {
  std::wstring wide;
  if (!to_wide(name, wide)) {
    errno = EILSEQ;
    return {};
  }
  if (wide.empty()) {
    errno = ENOENT;
    return {};
  }
  if (directory == AT_FDCWD || absolute(wide)) return long_form(wide);
  Descriptor* base = descriptor_of(directory);
  if (base == nullptr) return {};
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  std::wstring joined = base->path;
  if (!joined.empty() && joined.back() != L'\\') joined += L'\\';
  return joined + wide;
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD creation_for(int flags) {
  if ((flags & O_CREAT) != 0) {
    if ((flags & O_EXCL) != 0) return CREATE_NEW;
    return (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
  }
  return (flags & O_TRUNC) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

DWORD access_for(int flags) {
  switch (flags & O_ACCMODE) {
    case O_WRONLY:
      return GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    case O_RDWR:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

bool is_directory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int open_at(int directory, const char* name, int flags, mode_t mode) {
  // Unnamed files come from unnamed_file(); the outputs are staged under
  // hidden names here.
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  std::wstring path = path_at(directory, name);
  if (path.empty()) return -1;
  bool writes = (flags & O_ACCMODE) != O_RDONLY;
  if (writes && is_directory(path)) {
    errno = EISDIR;
    return -1;
  }
  // A link (a symbolic link, a junction) is followed, with O_NOFOLLOW too:
  // making one takes a privilege here, and a file with a reparse point of
  // another kind (a cloud placeholder, a deduplicated file) is no link.
  DWORD attributes = FILE_FLAG_BACKUP_SEMANTICS;
  if ((flags & O_CREAT) != 0 && (mode & 0200) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  HANDLE handle = CreateFileW(path.c_str(), access_for(flags), ShareAll, nullptr, creation_for(flags),
                              attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail_with_last_error();
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = GetFileInformationByHandle(handle, &info) != 0;
  if (known && (flags & O_DIRECTORY) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return -1;
  }
  return add_descriptor(handle, path);
}

// A read or write moves no more than this at once.
constexpr std::size_t MostAtOnce = std::size_t{1} << 30;

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return where;
}

ssize_t read_at(Descriptor& descriptor, void* buffer, std::size_t size, std::int64_t offset) {
  DWORD got = 0;
  auto wanted = static_cast<DWORD>(std::min(size, MostAtOnce));
  OVERLAPPED where = at_offset(offset);
  if (!ReadFile(descriptor.handle, buffer, wanted, &got, descriptor.on_disk ? &where : nullptr)) {
    DWORD error = GetLastError();
    // The end of a file, or of a pipe whose writers have all gone.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    errno = errno_for(error);
    return -1;
  }
  return static_cast<ssize_t>(got);
}

ssize_t write_at(Descriptor& descriptor, const void* buffer, std::size_t size, std::int64_t offset) {
  DWORD put = 0;
  auto wanted = static_cast<DWORD>(std::min(size, MostAtOnce));
  OVERLAPPED where = at_offset(offset);
  if (!WriteFile(descriptor.handle, buffer, wanted, &put, descriptor.on_disk ? &where : nullptr))
    return fail_with_last_error();
  return static_cast<ssize_t>(put);
}

ssize_t read_on(int fd, void* buffer, std::size_t size) {
  Descriptor* descriptor = descriptor_of(fd);
  if (descriptor == nullptr) return -1;
  ssize_t got = read_at(*descriptor, buffer, size, descriptor->position);
  if (got > 0) descriptor->position += got;
  return got;
}

ssize_t write_on(int fd, const void* buffer, std::size_t size) {
  Descriptor* descriptor = descriptor_of(fd);
  if (descriptor == nullptr) return -1;
  ssize_t put = write_at(*descriptor, buffer, size, descriptor->position);
  if (put > 0) descriptor->position += put;
  return put;
}

std::int64_t unix_time_of(const FILETIME& time, long& nanoseconds) {
  // 100-nanosecond steps from 1601 to 1970.
  constexpr std::uint64_t UnixEpoch = 116444736000000000ULL;
  std::uint64_t steps = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  std::uint64_t since = steps >= UnixEpoch ? steps - UnixEpoch : 0;
  nanoseconds = static_cast<long>(since % 10000000 * 100);
  return static_cast<std::int64_t>(since / 10000000);
}

int status_of(HANDLE handle, FileStatus* info) {
  *info = FileStatus{};
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      info->st_mode = _S_IFIFO | 0600;
      return 0;
    case FILE_TYPE_CHAR:
      info->st_mode = S_IFCHR | 0600;
      return 0;
    default:
      errno = EBADF;
      return -1;
  }
  BY_HANDLE_FILE_INFORMATION file{};
  if (!GetFileInformationByHandle(handle, &file)) return fail_with_last_error();
  info->st_dev = file.dwVolumeSerialNumber;
  info->st_ino = (static_cast<std::uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
  info->st_nlink = file.nNumberOfLinks;
  info->st_size =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow);
  info->st_mtim.tv_sec = unix_time_of(file.ftLastWriteTime, info->st_mtim.tv_nsec);
  bool read_only = (file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if ((file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    info->st_mode = S_IFDIR | 0755;
  else
    info->st_mode = S_IFREG | (read_only ? 0444 : 0644);
  return 0;
}

// The status of the file at `path`; a link is followed (see open_at()).
int status_at(const std::wstring& path, FileStatus* info) {
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail_with_last_error();
  int result = status_of(handle, info);
  int error_number = errno;
  CloseHandle(handle);
  errno = error_number;
  return result;
}

int close_descriptor(int fd) {
  std::unique_ptr<Descriptor> descriptor;
  {
    std::lock_guard<std::mutex> lock(table_lock);
    add_standard_streams();
    if (fd < 0 || static_cast<std::size_t>(fd) >= table.size() || !table[fd]) {
      errno = EBADF;
      return -1;
    }
    descriptor = std::move(table[fd]);
  }
  if (descriptor->handle != INVALID_HANDLE_VALUE && !CloseHandle(descriptor->handle))
    return fail_with_last_error();
  return 0;
}

int rename_at(int from_directory, const char* from, int to_directory, const char* to) {
  std::wstring source = path_at(from_directory, from);
  std::wstring target = path_at(to_directory, to);
  if (source.empty() || target.empty()) return -1;
  if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return fail_with_last_error();
  return 0;
}

int link_at(int from_directory, const char* from, int to_directory, const char* to) {
  std::wstring source = path_at(from_directory, from);
  std::wstring target = path_at(to_directory, to);
  if (source.empty() || target.empty()) return -1;
  if (!CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) {
    DWORD error = GetLastError();
    // FAT and exFAT have no hard links.
    errno = error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ? EPERM : errno_for(error);
    return -1;
  }
  return 0;
}

// A whole-file lock would refuse the reads and writes of other handles too:
// a byte far beyond any data stands for the file.
constexpr DWORD LockOffsetHigh = 0x7FFFFFFF;

int lock(int fd, int operation) {
  Descriptor* descriptor = descriptor_of(fd);
  if (descriptor == nullptr) return -1;
  OVERLAPPED where{};
  where.OffsetHigh = LockOffsetHigh;
  if ((operation & LOCK_UN) != 0) {
    if (!UnlockFileEx(descriptor->handle, 0, 1, 0, &where)) return fail_with_last_error();
    return 0;
  }
  DWORD flags = (operation & LOCK_EX) != 0 ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if ((operation & LOCK_NB) != 0) flags |= LOCKFILE_FAIL_IMMEDIATELY;
  if (!LockFileEx(descriptor->handle, flags, 0, 1, 0, &where)) {
    DWORD error = GetLastError();
    errno = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : errno_for(error);
    return -1;
  }
  return 0;
}

// A file that goes when its last handle is closed, however the process
// ends, under a hidden name of its own until then.
int unnamed_file(const char* directory) {
  std::wstring base;
  if (!to_wide(directory, base)) {
    errno = EILSEQ;
    return -1;
  }
  base = long_form(base);
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  static std::mt19937_64 pick{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::wstring path = base + L".kavlor-unnamed-" + std::to_wstring(pick());
    HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return add_descriptor(handle, path);
    if (GetLastError() != ERROR_FILE_EXISTS) return fail_with_last_error();
  }
  errno = EEXIST;
  return -1;
}

// A second handle for the same open file, which starts where the first one
// stands. Reads by this file's descriptors go by their own positions.
int second_descriptor(int fd) {
  Descriptor* descriptor = descriptor_of(fd);
  if (descriptor == nullptr) return -1;
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, descriptor->handle, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return fail_with_last_error();
  int second = add_descriptor(copy, descriptor->path);
  descriptor_of(second)->position = descriptor->position;
  return second;
}

off_t seek(int fd, off_t offset, int whence) {
  Descriptor* descriptor = descriptor_of(fd);
  if (descriptor == nullptr) return -1;
  if (!descriptor->on_disk) {
    errno = ESPIPE;
    return -1;
  }
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = descriptor->position;
  if (whence == SEEK_END) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(descriptor->handle, &size)) return fail_with_last_error();
    base = size.QuadPart;
  }
  if (base + offset < 0) {
    errno = EINVAL;
    return -1;
  }
  descriptor->position = base + offset;
  return descriptor->position;
}

bool free_space(int fd, const char* path, std::uint64_t& bytes) {
  std::wstring directory;
  if (fd >= 0) {
    Descriptor* descriptor = descriptor_of(fd);
    if (descriptor == nullptr || descriptor->path.empty()) return false;
    directory = descriptor->path.substr(0, descriptor->path.find_last_of(L'\\') + 1);
  } else {
    if (!to_wide(path, directory)) return false;
    directory = long_form(directory);
    if (!directory.empty() && directory.back() != L'\\') directory += L'\\';
  }
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(directory.c_str(), &available, nullptr, nullptr)) return false;
  bytes = available.QuadPart;
  return true;
}

// The path of the file the system finds at `path`, spelt as the file
// system keeps its names, in the form the user knows (C:\..., \\server\...).
std::string full_path(const char* path) {
  std::wstring wide;
  if (!to_wide(path, wide)) return {};
  HANDLE handle = CreateFileW(long_form(wide).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    fail_with_last_error();
    return {};
  }
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD got = GetFinalPathNameByHandleW(handle, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  if (got >= final_path.size()) {
    final_path.resize(got + 1);
    got = GetFinalPathNameByHandleW(handle, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  }
  CloseHandle(handle);
  if (got == 0 || got >= final_path.size()) return {};
  final_path.resize(got);
  if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0)
    final_path = L"\\\\" + final_path.substr(8);
  else if (final_path.rfind(L"\\\\?\\", 0) == 0)
    final_path = final_path.substr(4);
  return to_utf8(final_path);
}

bool list_directory(const char* path, const std::function<void(const char* name)>& entry) {
  std::wstring pattern;
  if (!to_wide(path, pattern)) {
    errno = EILSEQ;
    return false;
  }
  pattern = long_form(pattern);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    fail_with_last_error();
    return false;
  }
  do {
    entry(to_utf8(found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

bool is_terminal(int fd) {
  Descriptor* descriptor = descriptor_of(fd);
  DWORD mode = 0;
  return descriptor != nullptr && GetConsoleMode(descriptor->handle, &mode) != 0;
}

}  // namespace

HostFileCalls real_host_files() {
  HostFileCalls calls;
  calls.open = open_at;
  calls.read = read_on;
  calls.pread = [](int fd, void* buffer, size_t size, off_t offset) -> ssize_t {
    Descriptor* descriptor = descriptor_of(fd);
    return descriptor == nullptr ? -1 : read_at(*descriptor, buffer, size, offset);
  };
  calls.write = write_on;
  // Nothing starts the writing early here: the close and the moves into
  // place report what fails.
  calls.write_back = [](int) { return 0; };
  calls.pwrite = [](int fd, const void* buffer, size_t size, off_t offset) -> ssize_t {
    Descriptor* descriptor = descriptor_of(fd);
    return descriptor == nullptr ? -1 : write_at(*descriptor, buffer, size, offset);
  };
  calls.close = close_descriptor;
  calls.fstat = [](int fd, FileStatus* info) {
    Descriptor* descriptor = descriptor_of(fd);
    return descriptor == nullptr ? -1 : status_of(descriptor->handle, info);
  };
  calls.stat = [](const char* path, FileStatus* info) {
    std::wstring whole = path_at(AT_FDCWD, path);
    return whole.empty() ? -1 : status_at(whole, info);
  };
  calls.fstatat = [](int directory, const char* path, FileStatus* info, int /*flags*/) {
    std::wstring whole = path_at(directory, path);
    return whole.empty() ? -1 : status_at(whole, info);
  };
  calls.rename = rename_at;
  calls.link = link_at;
  calls.linkat = [](int from_directory, const char* from, int to_directory, const char* to, int flags) {
    // A file open without a name cannot be given one here.
    if ((flags & AT_EMPTY_PATH) != 0) {
      errno = ENOENT;
      return -1;
    }
    return link_at(from_directory, from, to_directory, to);
  };
  calls.unlink = [](int directory, const char* path) {
    std::wstring whole = path_at(directory, path);
    if (whole.empty()) return -1;
    return DeleteFileW(whole.c_str()) ? 0 : fail_with_last_error();
  };
  // Who may read a file is the directory's business here.
  calls.fchmod = [](int, mode_t) { return 0; };
  calls.fchown = [](int, uid_t, gid_t) { return 0; };
  calls.flock = lock;
  calls.unnamed_file = unnamed_file;
  calls.duplicate = second_descriptor;
  calls.seek = seek;
  // Reads of a pipe wait for their bytes here.
  calls.wait_readable = [](int) { return 0; };
  calls.free_space = free_space;
  calls.full_path = full_path;
  calls.list_directory = list_directory;
  calls.is_terminal = is_terminal;
  // No entry is a link here (see open_at()).
  calls.readlink = [](int, const char*, char*, size_t) -> ssize_t {
    errno = EINVAL;
    return -1;
  };
  calls.pause = [](unsigned microseconds) {
    Sleep((microseconds + 999) / 1000);
    return 0;
  };
  return calls;
}

// From the control events' thread, where the program's calls are safe.
void remove_from_interrupt(int directory, const char* name) noexcept {
  try {
    std::wstring whole = path_at(directory, name);
    if (!whole.empty()) DeleteFileW(whole.c_str());
  } catch (...) {
  }
}

HostFileCalls& host_files() {
  static HostFileCalls calls = real_host_files();
  return calls;
}

std::string name_in_directory(const std::string& path) {
  std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
  return path.substr(separator + 1);
}

// "C:\" for a file at a drive's root, "C:" for one given relative to a
// drive's current directory, "\\server\share" for one at a share's root.
std::string directory_of(const std::string& path) {
  std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}
