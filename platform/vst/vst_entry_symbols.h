// Whether a shared object exports a VST entry point, read from its dynamic symbol table
// without loading its code: a plug-in folder may hold libraries the plug-ins share, which
// are no plug-ins themselves.
#pragma once

enum VstEntryAnswer { kVstEntryExported, kVstEntryAbsent, kVstEntryUnknown };

// kVstEntryExported when the file's dynamic symbols define "VSTPluginMain" or "main",
// kVstEntryAbsent when they define neither, kVstEntryUnknown when the file is no ELF image of
// this machine's class and byte order or carries no readable dynamic symbol table (the
// loader then decides). Every offset and size read from the file is checked against it.
VstEntryAnswer FindVstEntryExport(const char* path);
