#pragma once
// The program's answers to Prompts: real message boxes, file dialogs and
// the desktop's opener.
#include "app/Prompts.h"

// The process-wide real implementation.
Prompts& DefaultPrompts();
