#pragma once
// What the help column shows for one help text: plain text, or a list of
// files of the help folder separated by ";;" (pictures, HTML pages, text
// files). Works on the file system only, so the rules are tested without a
// window; the window puts the result on screen.
#include <QString>
#include <QStringList>
#include <vector>

#include "app/WindowTexts.h"

struct HelpIdentity {
  QString controller;  // replaces "[E]" in page names
  QString hardware;    // "[H]"
  QString firmware;    // "[F]"
};

struct HelpContent {
  // Pictures in list order: each is laid over the panel, the last on top.
  QStringList pictures;
  // The last HTML page of the list (empty when none): the browser shows it.
  QString page;
  // The label's text: the help text itself, or the lines of the listed
  // text files and the paths of missing files, in list order.
  QString text;
  // Names refused (outside the help folder, unsafe identity) and files that
  // could not be read; each is logged once by the caller.
  QStringList problems;
};

enum class HelpFileKind { Page, Picture, Text };

// Kind by the file's extension, compared exactly: ".htm"/".html" pages,
// ".gif"/".png"/".jpg" pictures, anything else a text file.
HelpFileKind HelpKindOf(const QString& name);

// True when the identity text may stand in a file name: letters, digits,
// blank, '.', '_', '-', '+', and not "." or "..".
bool SafeIdentityText(const QString& text);

// Builds the content for a help text against the folder helpDir. Why a
// file is not read is said in the label in the words of texts (none: the
// built-in English ones), and logged in English.
HelpContent PlanHelp(const QString& helpText, const QString& helpDir, const HelpIdentity& identity,
                     const PairText& texts = {});

// True when path (existing or not) lies inside folder, after resolving "."
// and ".." and, for existing files, symbolic links.
bool PathInsideFolder(const QString& path, const QString& folder);
