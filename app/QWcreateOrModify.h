// Whether a create-or-modify dialog makes a new record or edits the open one
// (a chapter, the bank's information).
#pragma once

enum class QWcreateOrModify { kCreate, kModify };
