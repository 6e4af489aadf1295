#pragma once
class IniFile {};
