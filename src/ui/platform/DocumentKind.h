#pragma once

// The numbers matter: the trees carry them and the document commands switch on them.
enum DocumentKind { KindReceipt = 0, KindMaterial = 1, KindNorm = 2, KindNone = 3 };
