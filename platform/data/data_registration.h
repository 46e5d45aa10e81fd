// Registers the dataset layer's classes (data sources, field classes, the abstract dataset)
// with the layout registries, so layouts can hold data sources and persistent fields
// (written as children of their dataset); idempotent.
#pragma once

void RegisterDataClasses();
