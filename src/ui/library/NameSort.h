#pragma once

#include <vector>

class Document;

// Puts documents in the name order of NameOrder.h (nameSortKey, then
// compareNames), working from their code page 1251 names: each key is made
// once, straight from the bytes, into one shared buffer. Filling a tree of a
// million names so takes a fraction of the time and none of the memory of a
// QString and a key string per name. Touches nothing but the documents'
// names, so a worker may run it on documents it alone holds.
void sortByName(std::vector<const Document*>& documents);
