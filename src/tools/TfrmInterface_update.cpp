#include "app/TfrmInterface.h"

void TfrmInterface::Update1Click(QObject*) {}
void TfrmInterface::DBUpdateClick(QObject*) {}
void TfrmInterface::History1Click() {}
void TfrmInterface::GetXMLDBVersion() {}
