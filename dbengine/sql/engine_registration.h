// Registers the engine's components (session, database, dataset, table, query) with the layout
// registries, so window layouts can hold them; idempotent.
#pragma once

void RegisterEngineComponents();
