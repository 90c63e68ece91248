// Only placed when the configuration asks for a frozen object prototype.
Object.freeze(Object.prototype);
