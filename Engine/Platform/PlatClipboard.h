#pragma once
// The desktop clipboard as plain text. The program's texts are Windows-1252;
// the clipboard holds UTF-8, so both directions convert. Without the video
// system (no window) there is no clipboard.

// Empties the clipboard and puts the text on it. False for a null or empty
// text, without a clipboard, or when the system refused it.
bool PlatClipboardSetText(const char* text);
// True when the clipboard holds text.
bool PlatClipboardHasText();
// Copies the clipboard's text into buffer (at most size - 1 bytes, always
// terminated); a character that Windows-1252 lacks becomes '?'. False without
// text or a clipboard, or for a buffer below 2 bytes.
bool PlatClipboardGetText(char* buffer, int size);
