// Which of a window's scroll bars a call means: a view has one of each; a
// stand-alone scroll bar answers for either.
#pragma once

enum class GkScrollAxis { Horizontal, Vertical };
