// The LV2 world behind the component layer: lilv's view of the plug-ins on LV2_PATH (or the
// standard folders when it is not set), loaded once on first use from the main thread, the
// URIs the layer asks about, and the URID map handed to plug-ins. Private to
// platform/audiounit.
#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <string>

struct Lv2Uris {
  LilvNode* audioPort;
  LilvNode* controlPort;
  LilvNode* cvPort;
  LilvNode* atomPort;
  LilvNode* inputPort;
  LilvNode* outputPort;
  LilvNode* connectionOptional;
  LilvNode* midiEvent;
  LilvNode* timePosition;
  LilvNode* instrumentClass;
  LilvNode* generatorClass;
  LilvNode* oscillatorClass;
  LilvNode* toggled;
  LilvNode* integer;
  LilvNode* enumeration;
  LilvNode* logarithmic;
  LilvNode* sampleRate;
  LilvNode* designation;
  LilvNode* enabled;
  LilvNode* reportsLatency;
  LilvNode* unit;
  LilvNode* minimumSize;
  LilvNode* minorVersion;
  LilvNode* microVersion;
  LilvNode* preset;
  LilvNode* label;
  LilvNode* doapName;
  LilvNode* doapMaintainer;
  LilvNode* foafName;
  LilvNode* rdfType;
};

// The program's world (created on first call; never freed): every bundle's manifest is read,
// a plug-in's description only when it is first asked about.
LilvWorld* Lv2World();
const Lv2Uris& Lv2Nodes();

// A world of its own for one pass over every plug-in's description (the component table).
// lilv keeps a description once read, some 80 MB for a large collection, while the program
// opens a few plug-ins: the pass's world is freed after it and its memory given back.
struct Lv2Scan {
  LilvWorld* world;
  Lv2Uris uris;
};
Lv2Scan* NewLv2Scan();
void DisposeLv2Scan(Lv2Scan* scan);

// The URID map and unmap features' data (thread-safe; not for real-time threads).
LV2_URID_Map* Lv2UridMap();
LV2_URID_Unmap* Lv2UridUnmap();
LV2_URID Lv2Map(const char* uri);

// The text of a node (null: empty).
std::string Lv2NodeText(const LilvNode* node);
// The file of the plug-in's code ("" when its description names none).
std::string Lv2PluginCodePath(const LilvPlugin* plugin);
// The plug-in of a URI in the program's world, or null. With a bundle (its folder's URI, as
// a scan found it), a plug-in the world does not know yet (one added since the world read the
// manifests) is read from that bundle first.
const LilvPlugin* Lv2PluginForUri(const char* uri, const char* bundleUri = nullptr);
// Whether the plug-in's class (in its world) is the given one or descends from it.
bool Lv2PluginIsA(LilvWorld* world, const LilvPlugin* plugin, const LilvNode* classUri);
