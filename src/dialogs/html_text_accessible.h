#pragma once
// What a screen reader finds in the help view: a read-only document (Qt
// reports a text browser as a mere label) whose text it reads by character,
// word, line and paragraph at the caret the arrow keys move, with the
// headings and links of the document as its children (a link's action opens
// it). Made only when an accessibility client asks.

// Installs the factory once; later calls do nothing.
void install_document_accessibility();
