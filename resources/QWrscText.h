// The readable text form of resources, in which the program's menus, dialog
// layouts and records are written in the repository and from which the
// resource compiler builds QW630.vrf; resource files dump back to it.
//
//   # a comment
//   resource "goToQnumDlog" GkDialog {
//       name = "goToQnumDlog"
//       frame = { x = 100 y = 80 width = 300 height = 120 }
//       children = [
//           GkPushButton { name = "ButtonOK" text = "OK" default = 1 }
//       ]
//   }
//   resource "QWassistantVRFinfo" "ZQDB\x02"
//
// An object is its class name and its fields in braces (the class may be
// left out where the field says what it holds); a GkString may be written
// as its text alone.  Fields not given keep their defaults, and the writer
// leaves out fields equal to the default.  Numbers are decimal or 0x hex;
// strings are UTF-8 with the escapes \" \\ \n \r \t \xHH and must fit
// Windows-1252; byte data is hexadecimal between < and >; lists are in
// brackets; null is no object.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/GkObject.h"

struct QWrscResource {
    std::string name;
    std::unique_ptr<GkObject> object;
};

// The text of one resource (a "resource" entry ending in a newline).
std::string QWrscToText(const std::string& name, const GkObject& object);

// Reads the resources of a text; false with "line N: what" in error.
bool QWrscParse(std::string_view text, std::vector<QWrscResource>& out, std::string* error);
