/*
 * Decides whether a shared object defines a VST entry symbol by reading its ELF headers with
 * pread, without mapping or loading it. FindVstEntryExport opens the file, checks the
 * identification bytes against this build's word size and byte order, and reads the section header
 * table; ScanSymbols then reads the first SHT_DYNSYM section and its linked string table and looks
 * for a defined "VSTPluginMain" or "main". Every read goes through ReadAt, which refuses ranges
 * past the file's size, and OpenFile closes the descriptor on every return path.
 */
#include "platform/vst/vst_entry_symbols.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
using ElfHeader = Elf64_Ehdr;
using ElfSection = Elf64_Shdr;
using ElfSymbol = Elf64_Sym;
// The ELF structs are chosen by pointer width, so their layout matches a file only when its class
// byte equals kOwnClass, which FindVstEntryExport checks.
constexpr unsigned char kOwnClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ElfSection = Elf32_Shdr;
using ElfSymbol = Elf32_Sym;
constexpr unsigned char kOwnClass = ELFCLASS32;
#endif
// Fields are used in host order without swapping, so only files in this machine's byte order are
// read.
constexpr unsigned char kOwnOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
// 64u << 20 is 64 MiB; a larger section is refused before resize allocates for it.
constexpr uint64_t kMaxTableBytes = 64u << 20;  // more is no table a plug-in library has

// Owns the descriptor (closed by the destructor when open) and the size fstat reported.
struct OpenFile {
  int fd = -1;
  uint64_t size = 0;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

// count bytes at offset, only when they lie inside the file.
bool ReadAt(const OpenFile& file, uint64_t offset, uint64_t count, void* into) {
  // Comparing count with size - offset, after offset <= size is known, avoids overflowing offset +
  // count: size 100, offset 90, count 20 gives 20 > 10, refused.
  if (offset > file.size || count > file.size - offset) return false;
  // A short read counts as failure.
  return pread(file.fd, into, count, off_t(offset)) == ssize_t(count);
}

bool ReadTable(const OpenFile& file, const ElfSection& section, std::vector<char>* bytes) {
  if (section.sh_size > kMaxTableBytes) return false;
  bytes->resize(section.sh_size);
  return ReadAt(file, section.sh_offset, section.sh_size, bytes->data());
}

bool ReadSections(const OpenFile& file, const ElfHeader& header, std::vector<ElfSection>* sections) {
  // The entry size must equal this build's struct, so a table of another layout is refused; a file
  // with no section entries answers unknown.
  if (header.e_shentsize != sizeof(ElfSection) || header.e_shnum == 0) return false;
  sections->resize(header.e_shnum);
  // e_shnum is 16 bits, so the 64-bit product cannot overflow.
  return ReadAt(file, header.e_shoff, uint64_t(header.e_shnum) * sizeof(ElfSection), sections->data());
}

// st_name is an offset into the string table; strnlen < room proves a terminator lies inside the
// table before strcmp runs.
bool IsEntryName(const std::vector<char>& names, uint64_t at) {
  if (at >= names.size()) return false;
  const char* name = names.data() + at;
  size_t room = names.size() - at;
  return strnlen(name, room) < room && (std::strcmp(name, "VSTPluginMain") == 0 || std::strcmp(name, "main") == 0);
}

VstEntryAnswer ScanSymbols(const OpenFile& file, const std::vector<ElfSection>& sections) {
  for (const ElfSection& section : sections) {
    // sh_link names the section holding the symbol names; an index past the table skips this
    // section.
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    std::vector<char> symbols, names;
    if (!ReadTable(file, section, &symbols) || !ReadTable(file, sections[section.sh_link], &names))
      return kVstEntryUnknown;
    // A trailing partial entry is ignored; memcpy copies each entry out because the vector's bytes
    // need not be aligned for ElfSymbol.
    for (size_t at = 0; at + sizeof(ElfSymbol) <= symbols.size(); at += sizeof(ElfSymbol)) {
      ElfSymbol symbol;
      std::memcpy(&symbol, symbols.data() + at, sizeof symbol);
      // SHN_UNDEF marks a symbol the library imports, so only defined names count.
      if (symbol.st_shndx != SHN_UNDEF && IsEntryName(names, symbol.st_name)) return kVstEntryExported;
    }
    // Only the first dynamic symbol section decides the answer.
    return kVstEntryAbsent;
  }
  return kVstEntryUnknown;
}

}  // namespace

VstEntryAnswer FindVstEntryExport(const char* path) {
  OpenFile file;
  file.fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat info;
  // Directories, devices and other non-regular files answer unknown.
  if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return kVstEntryUnknown;
  file.size = uint64_t(info.st_size);
  ElfHeader header;
  if (!ReadAt(file, 0, sizeof header, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != kOwnClass || header.e_ident[EI_DATA] != kOwnOrder)
    return kVstEntryUnknown;
  std::vector<ElfSection> sections;
  if (!ReadSections(file, header, &sections)) return kVstEntryUnknown;
  return ScanSymbols(file, sections);
}
