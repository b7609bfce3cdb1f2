#pragma once

class Interaction;
class Receipt;

// The receipt view's "Optimisation of the composition": the cheapest shares that keep
// the mix inside the form-factor corridor of the receipt's norm, the corridor widened
// step by step while no composition fits. At most one message; the shares change only
// when a composition was found. The receipt's form factor is never touched.
void optimizeComposition(Receipt& receipt, Interaction& interaction);
