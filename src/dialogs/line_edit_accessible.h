#pragma once
// What a screen reader finds in every one-line field and number box: the
// field's text, caret, selection and editing as Qt reports them, with words
// and sentences cut by text_units, so no question about the text (the word at
// the very end of the field, say) can keep the GUI thread busy without end.

// Installs the factory once; later calls do nothing.
void install_line_edit_accessibility();
