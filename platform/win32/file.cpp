// Files through CreateFileA/SetFilePointer/ReadFile, module resources
// through FindResourceA/SizeofResource/LoadResource.
#include "platform/file.h"

#include <windows.h>

PlatformFile* OpenFileForReading(const char* name) {
  if (name == nullptr) return nullptr;
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return reinterpret_cast<PlatformFile*>(file);
}

// CreateFileA refuses folders without saying so apart; reads report no
// failure of their own here.
bool LastOpenWasDirectory() { return false; }
bool FileReadFailed(PlatformFile*) { return false; }

uint32_t ReadFileAt(PlatformFile* file, uint32_t offset, void* destination, uint32_t count) {
  if (file == nullptr) return 0;
  HANDLE handle = reinterpret_cast<HANDLE>(file);
  // The high half makes the offset an unsigned 64-bit position.
  LONG high = 0;
  SetFilePointer(handle, static_cast<LONG>(offset), &high, FILE_BEGIN);
  DWORD read = 0;
  if (!ReadFile(handle, destination, count, &read, nullptr)) return 0;
  return read;
}

void CloseFile(PlatformFile* file) {
  if (file != nullptr) CloseHandle(reinterpret_cast<HANDLE>(file));
}

bool FindModuleResource(const void* module, const char* name, const uint8_t** base,
                        uint32_t* size) {
  if (base) *base = nullptr;
  if (size) *size = 0;
  HMODULE handle = static_cast<HMODULE>(const_cast<void*>(module));
  HRSRC resource = FindResourceA(handle, name, RT_RCDATA);
  if (resource == nullptr) return false;
  // On Win32 the loaded resource's handle is the address of its bytes.
  HGLOBAL loaded = LoadResource(handle, resource);
  if (loaded == nullptr) return false;
  if (base) *base = static_cast<const uint8_t*>(loaded);
  if (size) *size = SizeofResource(handle, resource);
  return true;
}
