#pragma once

#include <initializer_list>

class CGeneralDlg;

// The group captions of the option pages, alike on every page: grey text on the button face,
// bold "MS Sans Serif" of size 14.
void StyleOptionCaptions(CGeneralDlg& page, std::initializer_list<int> captionIds);
