// A program that does nothing; the tests append packages to it as they would to the client.
int main() {
    return 0;
}
