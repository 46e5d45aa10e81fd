// Registers the base grid's window classes (the cell editor, the drag windows and the move
// line) with the layout registries, after the editors' classes; idempotent.
#pragma once

void RegisterGridClasses();
