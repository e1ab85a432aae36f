// Read-only files and module resources, for the module sources.
#pragma once
#include <cstdint>

struct PlatformFile;

// CreateFileA(GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); null on failure.
// A pipe or other stream is read from its start as the reads ask for it.
PlatformFile* OpenFileForReading(const char* name);
// True when the last OpenFileForReading failed because the name is a folder.
bool LastOpenWasDirectory();
// Sets the file pointer to `offset` from the start and reads once;
// returns the bytes actually read (0 past the end or on error).
uint32_t ReadFileAt(PlatformFile* file, uint32_t offset, void* destination, uint32_t count);
// True once a read failed other than at the end of the file (an I/O error,
// or a stream longer than the reader keeps).
bool FileReadFailed(PlatformFile* file);
void CloseFile(PlatformFile* file);

// FindResourceA(module, name, RT_RCDATA) + SizeofResource + LoadResource.
// `name` is a string or an integer identifier in resource-name form.
// False (and *base null, *size 0) where resources do not exist or the
// resource is not found.
bool FindModuleResource(const void* module, const char* name, const uint8_t** base,
                        uint32_t* size);
