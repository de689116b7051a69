#pragma once
// The lines of a host script: an operator and its arguments, one operator a
// line, words apart by blanks. A word in single quotes is a text and may hold
// blanks (\' and \\ stand for a quote and a backslash); an unquoted word is an
// integer or a real when it reads as one, otherwise a text. '#' outside a
// quoted word starts a comment that runs to the end of the line.
//
//   open_framegrabber 'RD7040CL' 1 1 640 480 0 0 default 8 'gray' -1 'false' 'VKR-Q1' 'Default' 0
//   -1 set_framegrabber_param 'Shutter Time' 2000   # a camera parameter by its name

#include <istream>
#include <string>
#include <vector>

#include "HFrameGrabber.h"

struct HostWord {
    std::string m_sText;
    bool m_bQuoted = false;
};

// Reads the next line that holds a word. False at the end of the input; a line
// the reader cannot take gives true with an error and no words.
bool HostReadLine(std::istream& input, std::vector<HostWord>& words, std::string& error,
                  int& lineNumber);

// Splits one line into words; false with a reason for an unterminated quote.
bool HostSplitLine(const std::string& line, std::vector<HostWord>& words, std::string& error);

// The value a word stands for. The text of a text value points into the word.
Hcpar HostValueOf(const HostWord& word);
